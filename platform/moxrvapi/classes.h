// classes.h - class definitions read from and written to the catalogue.
#ifndef MOXRVAPI_CLASSES_H
#define MOXRVAPI_CLASSES_H

#include <string>
#include <vector>

#include "catalogue.h"
#include "handles.h"

namespace moxrv {

// The CLP / ILP definitions of a class, in their stable order.
int32_t LoadClps(Database &db, int64_t class_id, std::vector<ClpDef> &out);
int32_t LoadIlps(Database &db, int64_t class_id, std::vector<PropertyDef> &out);

// Creates the class `name` under `super_name` in one transaction (the work
// of ZELRV_Class_Create once the superclass name is known).
int32_t CreateClassFrom(ZELRV_Repository &repository, const std::string &name, const std::string &super_name,
                        const ZELRV_ClassPropertyList &clps, const ZELRV_InstancePropertyList *ilps);

}  // namespace moxrv

#endif  // MOXRVAPI_CLASSES_H
