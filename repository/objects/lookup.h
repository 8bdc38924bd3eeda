// lookup.h - internal services of the object operations, shared with the
// property operations and the adapters: the sized name lookup and the
// linear list builder.
#ifndef ZELEX_OBJECTS_LOOKUP_H
#define ZELEX_OBJECTS_LOOKUP_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "frame/frame.h"
#include "zelex.h"

namespace zelex {

// ZELEx_GetNameByUuid into a buffer of `size` bytes: the whole name and its
// terminator, or 26 ("Buffer too small") and an empty buffer when the name
// does not fit; 11 for a null `name`.  Traces as ZELEx_GetNameByUuid.
int32_t GetNameByUuidInto(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name,
                          char *name, std::size_t size);

// Builds a comma-separated list in a caller's buffer as AppendToList does,
// but remembers where the list ends, so that appending many items is linear
// instead of measuring the whole list on every append.  The buffer must
// hold the list as it starts plus every item and separator appended.
class ListAppender {
public:
    explicit ListAppender(char *list) : list_(list), end_(list != nullptr ? list + std::strlen(list) : nullptr) {}
    // Where the next item goes (after the separator the list will need).
    // The list is unchanged until Commit(length of the item written there).
    char *Reserve() const { return end_ == list_ ? end_ : end_ + 1; }
    void Commit(std::size_t length) {
        char *item = Reserve();
        if (item != end_) *end_ = ',';
        end_ = item + length;
        *end_ = '\0';
    }
    void Append(const char *item) {
        const std::size_t length = std::strlen(item);
        std::memcpy(Reserve(), item, length);
        Commit(length);
    }

private:
    char *list_;
    char *end_;
};

}  // namespace zelex

#endif  // ZELEX_OBJECTS_LOOKUP_H
