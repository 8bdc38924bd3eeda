// lookup.h - internal services of the object operations, shared with the
// property operations and the adapters: the sized name lookup.
#ifndef ZELEX_OBJECTS_LOOKUP_H
#define ZELEX_OBJECTS_LOOKUP_H

#include <cstddef>
#include <cstdint>

#include "frame/frame.h"
#include "zelex.h"

namespace zelex {

// ZELEx_GetNameByUuid into a buffer of `size` bytes: the whole name and its
// terminator, or 26 ("Buffer too small") and an empty buffer when the name
// does not fit; 11 for a null `name`.  Traces as ZELEx_GetNameByUuid.
int32_t GetNameByUuidInto(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name, char *name,
                          std::size_t size);

// Moves the first node after `first` named exactly "alarmset_name" to the
// second place of the list (ZELEx_BuildObjectStructure's order).
void MoveAlarmsetSecond(PropertyStruct *first);

}  // namespace zelex

#endif  // ZELEX_OBJECTS_LOOKUP_H
