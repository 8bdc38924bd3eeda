// guarded.h - the C boundary of the project's libraries: the body of an
// exported function runs inside Guarded, so that nothing thrown crosses
// into a C caller.  Used by every export of libzelex and libmoxrvapi.
#ifndef ZELEX_FRAME_GUARDED_H
#define ZELEX_FRAME_GUARDED_H

#include <cstdint>
#include <new>
#include <utility>

namespace zelex {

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

// As above for functions that return a code: 18 on allocation failure, 3
// for anything else.
template <class Body>
int32_t Guarded(Body &&body) noexcept {
    return Guarded(std::forward<Body>(body), int32_t{18}, int32_t{3});
}

}  // namespace zelex

#endif  // ZELEX_FRAME_GUARDED_H
