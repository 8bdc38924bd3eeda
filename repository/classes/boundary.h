// boundary.h - helpers for the exported functions of the classes subsystem
// (internal).
#ifndef ZELEX_CLASSES_BOUNDARY_H
#define ZELEX_CLASSES_BOUNDARY_H

#include <cstdint>
#include <cstring>
#include <new>

#include "moxrvapi.h"

namespace zelex {

// Runs the body of an exported function that returns a code; nothing
// thrown leaves it.  An exhausted heap gives 18, anything else 3.
template <class Body>
int32_t CatchAll(Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return ZELRV_RC_NO_MEMORY;
    } catch (...) {
        return ZELRV_RC_UNKNOWN;
    }
}

// A caller's text for a "%s" trace argument: "(null)" for a null pointer.
inline const char *TraceText(const char *text) { return text != nullptr ? text : "(null)"; }

// Precision for tracing a caller's buffer of `size` bytes with "%.*s": the
// trace never reads past the buffer, terminated or not.
inline int TracePrecision(const char *buffer, std::size_t size) {
    return buffer != nullptr ? static_cast<int>(strnlen(buffer, size)) : 0;
}

}  // namespace zelex

#endif  // ZELEX_CLASSES_BOUNDARY_H
