// frame.h - internal services of the library frame, shared by every
// subsystem of zelex: the trace, the comma-separated list builders
// (frame/lists.h), the SQL-error retry loop and the common release of
// repository-side handles.
// Nothing here is exported.
#ifndef ZELEX_FRAME_H
#define ZELEX_FRAME_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "frame/guarded.h"
#include "frame/lists.h"
#include "moxrvapi.h"

namespace zelex {

// ---- Trace ---------------------------------------------------------------

// The trace stream; null while tracing is off.  Opened at load, closed at
// unload (trace.cpp).
extern std::FILE *g_trace_file;

// Sets the process-wide current operation name (a static text, never freed).
void SetOperationName(const char *name);
const char *CurrentOperationName();

// Writes "<op>: <text>" plus a line end when add_line_end != 0, then
// flushes.  Does nothing while tracing is off.
void TraceWriteLine(const char *op, const char *text, int add_line_end);

// Formats and writes one trace message under the current operation name.
// The message's own trailing line feed closes the line; otherwise one is
// added.  A message of 4096 characters or more is cut at 4095.
int TraceMessageV(const char *fmt, std::va_list args);

// printf-style trace.  With tracing off this costs one test and formats
// nothing.  Returns 0.
inline int TraceMessage(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
inline int TraceMessage(const char *fmt, ...) {
    if (g_trace_file == nullptr) return 0;
    std::va_list args;
    va_start(args, fmt);
    int rc = TraceMessageV(fmt, args);
    va_end(args);
    return rc;
}

// ---- Retry and release -----------------------------------------------------

// Process-wide number of attempts of every retry loop (5 at load).
extern int32_t g_sql_error_retries;

// Returns 1 and traces "SQL Error Encountered..." when rc is 29, else 0.
int CheckSQLError(int32_t rc);

// True for the data type codes that values are converted to and from text by.
bool IsKnownType(int32_t type);

// Releases each non-null handle (in the order property list, object list,
// object criteria, class-name list, class criteria, class-level property
// list, instance-level property list) and sets it to null.  Any argument
// may be null.
void FreeQueryResources(ZELRV_PropertyList **property_list, ZELRV_ObjectList **object_list,
                        ZELRV_ObjectCriteria **object_criteria, ZELRV_ClassCriteria **class_criteria,
                        ZELRV_ClassNameList **class_name_list, ZELRV_ClassPropertyList **clp_list,
                        ZELRV_InstancePropertyList **ilp_list);

// The repository-side handles that one operation holds.  Release() is
// FreeQueryResources on all of them; the destructor releases whatever is
// still held, so every path of an operation frees its handles.
struct QueryResources {
    ZELRV_PropertyList *property_list = nullptr;
    ZELRV_ObjectList *object_list = nullptr;
    ZELRV_ObjectCriteria *object_criteria = nullptr;
    ZELRV_ClassCriteria *class_criteria = nullptr;
    ZELRV_ClassNameList *class_name_list = nullptr;
    ZELRV_ClassPropertyList *clp_list = nullptr;
    ZELRV_InstancePropertyList *ilp_list = nullptr;

    QueryResources() = default;
    QueryResources(const QueryResources &) = delete;
    QueryResources &operator=(const QueryResources &) = delete;
    ~QueryResources() { Release(); }
    void Release() {
        FreeQueryResources(&property_list, &object_list, &object_criteria, &class_criteria, &class_name_list, &clp_list,
                           &ilp_list);
    }
};

// Code returned by a retry loop that made no attempt because the retry
// count is below 1: 29, as if every (zero) attempt had failed.
constexpr int32_t kNoAttemptCode = 29;

// The SQL-error retry loop shared by every operation.  Calls `attempt()`
// (which returns a code) while it returns 29, at most g_sql_error_retries
// times; the count is read anew before every attempt.  After a 29,
// CheckSQLError traces it and `res` is released before the next attempt.
// Returns the last attempt's code (29 when every attempt hit it, and
// kNoAttemptCode when no attempt was made).  `res` is not released after
// the last attempt: the operation reads its results from it first.
template <class Attempt>
int32_t RetryLoop(QueryResources &res, Attempt &&attempt) {
    int32_t rc = kNoAttemptCode;
    for (int32_t n = 0; n < g_sql_error_retries; ++n) {
        rc = attempt();
        if (!CheckSQLError(rc)) break;
        res.Release();
    }
    return rc;
}

// The retry loop for attempts of several steps of which only one (the
// select, update, create or delete) may be repeated: allocating and
// building criteria and lists end the operation, even with a 29.
// `attempt(final)` returns a code and sets `final` to true for a code that
// ends the loop as it is (no SQL-error trace line, no further attempt).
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

// ---- The C boundary -----------------------------------------------------------
// Guarded (guarded.h) runs the body of every exported function.

// A caller's text for a "%s" trace argument: "(null)" for a null pointer.
inline const char *TraceText(const char *text) { return text != nullptr ? text : "(null)"; }

// The text of a 256-byte property-list value field (or any bounded
// field), without reading past `size` bytes when it is not terminated.
inline std::string_view BoundedText(const char *field, std::size_t size) {
    if (field == nullptr) return {};
    return std::string_view(field, strnlen(field, size));
}

// Precision for tracing a caller's buffer of `size` bytes with "%.*s": the
// trace never reads past the buffer, terminated or not.
inline int TracePrecision(const char *buffer, std::size_t size) {
    return buffer != nullptr ? static_cast<int>(strnlen(buffer, size)) : 0;
}

}  // namespace zelex

#endif  // ZELEX_FRAME_H
