// lists.h - the comma-separated list builders shared by every operation
// that returns names as one list ("a,b,c") in a caller's buffer or in an
// allocated string.
#ifndef ZELEX_FRAME_LISTS_H
#define ZELEX_FRAME_LISTS_H

#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

namespace zelex {

// Appends `item` to the list held in a caller's buffer, with "," before it
// when the list is not empty.  Null list: nothing.  Null item: empties the
// list.  The caller's buffer must have room for the result.
void AppendToList(char *list, const char *item);

// Returns a new malloc'd string "<list>,<item>" (or "<item>" when list is
// null) and frees `list`.  On allocation failure returns null and leaves
// `list` as it was.  The result is released with ZELEx_Free.
char *AppendToAllocatedList(char *list, const char *item);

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

// The size of a caller's list buffer that an interface without a size
// argument promises to be large enough.
constexpr std::size_t kUnboundedBuffer = std::numeric_limits<std::size_t>::max();

// Builds a comma-separated list as AppendToList does in a caller's buffer
// of `size` bytes (kUnboundedBuffer: as large as the caller promised), never
// past its end.  The list starts empty.  A null buffer takes every item
// without writing anything (a counting call).
class BoundedList {
public:
    BoundedList(char *list, std::size_t size)
        : list_(list), size_(list != nullptr ? size : kUnboundedBuffer), appender_(Emptied(list_, size_)) {}
    // Appends `item` when it fits whole with its separator and the
    // terminator; false, and the list unchanged, when it does not.
    bool Append(std::string_view item) {
        if (list_ == nullptr) return true;
        if (size_ == 0) return false;
        char *at = appender_.Reserve();
        if (size_ != kUnboundedBuffer && static_cast<std::size_t>(at - list_) + item.size() + 1 > size_) return false;
        std::memcpy(at, item.data(), item.size());
        appender_.Commit(item.size());
        return true;
    }

private:
    // The buffer, emptied, or null when it has no room even for that.
    static char *Emptied(char *list, std::size_t size) {
        if (list == nullptr || size == 0) return nullptr;
        list[0] = '\0';
        return list;
    }

    char *list_;
    std::size_t size_;
    ListAppender appender_;
};

}  // namespace zelex

#endif  // ZELEX_FRAME_LISTS_H
