// enum_criteria.h - the selection criteria of the object enumerations,
// built from a caller's criteria property list (internal).
#ifndef ZELEX_OBJECTS_ENUM_CRITERIA_H
#define ZELEX_OBJECTS_ENUM_CRITERIA_H

#include <cstdint>

#include "frame/frame.h"
#include "zelex.h"

namespace zelex {

class IlpDefinitions;

// Allocates criteria_res.object_criteria with one equality criterion per
// node of `criteria` (none for a null list: criteria_res stays empty), each
// value read by the data type its property has in `class_name`, tracing
// each node and any failure as ZELEx_EnumObjects does.  `definitions`,
// when not null, answers the data-type lookups (see EnumObjects).  Returns
// 0, or the failing step's code with nothing left allocated.
int32_t BuildEnumCriteria(ZELRV_Repository *repository, const char *class_name, const PropertyStruct *criteria,
                          QueryResources &criteria_res, IlpDefinitions *definitions = nullptr);

}  // namespace zelex

#endif  // ZELEX_OBJECTS_ENUM_CRITERIA_H
