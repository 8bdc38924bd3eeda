// enum_objects.h - listing the objects of a class that match a set of
// property values, for the operations built on it (internal).
#ifndef ZELEX_OBJECTS_ENUM_OBJECTS_H
#define ZELEX_OBJECTS_ENUM_OBJECTS_H

#include <cstddef>
#include <cstdint>

#include "frame/lists.h"
#include "zelex.h"

namespace zelex {

class IlpDefinitions;

// ZELEx_EnumObjects, with its trace, for callers inside the library.
// `buffer_size` bounds the result: a list that would not fit leaves the
// names that fit and gives 26 ("Buffer too small").  `definitions`, when
// not null, answers the data-type lookups of the criteria (kept across
// calls); null asks ZELEx_GetILPDataType for each.
int32_t EnumObjects(ZELRV_Repository *repository, const char *class_name, PropertyStruct *criteria,
                    int32_t *match_count, char *buffer, std::size_t buffer_size, int32_t names,
                    IlpDefinitions *definitions);

}  // namespace zelex

#endif  // ZELEX_OBJECTS_ENUM_OBJECTS_H
