// classes.h - class definitions read from and written to the catalogue.
#ifndef MOXRVAPI_CLASSES_H
#define MOXRVAPI_CLASSES_H

#include <string>
#include <vector>

#include "catalogue.h"
#include "handles.h"

namespace moxrv {

// Creates the class `name` under `super_name` in one transaction (the work
// of ZELRV_Class_Create once the superclass name is known).
int32_t CreateClassFrom(ZELRV_Repository &repository, const std::string &name, const std::string &super_name,
                        const ZELRV_ClassPropertyList &clps, const ZELRV_InstancePropertyList *ilps);

}  // namespace moxrv

#endif  // MOXRVAPI_CLASSES_H
