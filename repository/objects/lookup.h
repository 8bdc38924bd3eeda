// lookup.h - internal services of the object operations, shared with the
// property operations and the adapters: the sized name lookup, the attempt
// loop for steps that must not be repeated, the linear list builder and the
// exception barrier of the exported functions.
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
// does not fit.  Traces as ZELEx_GetNameByUuid.
int32_t GetNameByUuidInto(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name,
                          char *name, std::size_t size);

// The SQL-error retry loop for attempts whose early steps (allocating and
// building criteria) must end the operation rather than be repeated, even
// when they return 29.  `attempt(final)` returns a code; it sets `final`
// to true for a code that ends the loop as it is.
template <class Attempt>
int32_t RetryLoopWithFinal(QueryResources &res, Attempt &&attempt) {
    bool final = false;
    int32_t final_rc = 0;
    int32_t rc = RetryLoop(res, [&]() -> int32_t {
        const int32_t code = attempt(final);
        if (!final) return code;
        final_rc = code;
        return 0;  // anything but 29 ends the loop
    });
    return final ? final_rc : rc;
}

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

// Runs the body of an exported function; nothing thrown crosses the C
// boundary: an allocation failure gives `on_no_memory`, anything else
// `on_error`.
template <class Body>
auto Guarded(Body &&body, decltype(body()) on_no_memory, decltype(body()) on_error) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return on_no_memory;
    } catch (...) {
        return on_error;
    }
}

template <class Body>
int32_t Guarded(Body &&body) noexcept {
    return Guarded(std::forward<Body>(body), int32_t{ZELEX_RC_NO_MEMORY}, int32_t{ZELEX_RC_UNKNOWN});
}

}  // namespace zelex

#endif  // ZELEX_OBJECTS_LOOKUP_H
