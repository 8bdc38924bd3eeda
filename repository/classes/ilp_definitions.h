// ilp_definitions.h - the instance-level property definitions of a few
// classes, read once per class (internal).
//
// Operations that look up the data type of many properties (creating an
// object with many properties, looking up each child of an object by UUID)
// would otherwise select the definitions of the class once per property.
// IlpDefinitions selects all definitions of a class with the first lookup
// and answers every later lookup of that class from the list it keeps.
#ifndef ZELEX_CLASSES_ILP_DEFINITIONS_H
#define ZELEX_CLASSES_ILP_DEFINITIONS_H

#include <cstdint>
#include <string>
#include <unordered_map>

#include "frame/moxrvapi.h"

namespace zelex {

class IlpDefinitions {
public:
    explicit IlpDefinitions(ZELRV_Repository *repository) : repository_(repository) {}
    IlpDefinitions(const IlpDefinitions &) = delete;
    IlpDefinitions &operator=(const IlpDefinitions &) = delete;
    ~IlpDefinitions();

    // As ZELEx_GetILPDataType, with the same codes and the same record:
    // 0 and the definition; 16 for a property the class does not define
    // (*record zeroed but for its marker); the select's code (10 unknown
    // class, 31 no class name, 29 after every attempt) with *record
    // untouched; 11 for a null record or property name.  A failed select
    // is not kept: the next lookup of that class selects again.
    int32_t Get(const char *class_name, const char *property_name, InstancePropertyRecord *record);

private:
    ZELRV_Repository *repository_;
    std::unordered_map<std::string, ZELRV_InstancePropertyList *> lists_;  // by class name
};

}  // namespace zelex

#endif  // ZELEX_CLASSES_ILP_DEFINITIONS_H
