// name_lists.h - the comma-separated name lists of the class catalogue, for
// callers inside the library that know the size of their buffer (internal).
#ifndef ZELEX_CLASSES_NAME_LISTS_H
#define ZELEX_CLASSES_NAME_LISTS_H

#include <cstddef>
#include <cstdint>

#include "frame/lists.h"
#include "zelex.h"

namespace zelex {

// ZELEx_GetClassList, ZELEx_ReturnILPs and ZELEx_ReturnCLPs, with their
// trace, writing at most `list_size` bytes into `list` (kUnboundedBuffer:
// the public forms, whose callers promise the room).  A list that would not
// fit keeps the names that fit, counts only those, and gives 26 ("Buffer
// too small"); a null `list` only counts.
int32_t ListClassNames(ZELRV_Repository *repository, char *list, std::size_t list_size, int32_t *count);
int32_t ListILPNames(ZELRV_Repository *repository, const char *class_name, char *list, std::size_t list_size,
                     int32_t *count);
int32_t ListCLPNames(ZELRV_Repository *repository, const char *class_name, char *list, std::size_t list_size,
                     int32_t *count);

}  // namespace zelex

#endif  // ZELEX_CLASSES_NAME_LISTS_H
