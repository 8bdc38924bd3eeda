// lists.h - the comma-separated list builders shared by every operation
// that returns names as one list ("a,b,c") in a caller's buffer or in an
// allocated string.
#ifndef ZELEX_FRAME_LISTS_H
#define ZELEX_FRAME_LISTS_H

#include <cstddef>
#include <cstring>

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

}  // namespace zelex

#endif  // ZELEX_FRAME_LISTS_H
