// trace.cpp - the trace file.
//
// The trace stream is opened when the library loads (library.cpp) and
// closed when it unloads.  Every line is one formatted write followed by a
// flush, so the file is complete up to the last line whatever happens to
// the process afterwards.
#include <cstring>

#include "frame/frame.h"
#include "zelex.h"

namespace zelex {

std::FILE *g_trace_file = nullptr;

namespace {
// The name of the operation in progress: a static text, never restored.
const char *g_operation_name = nullptr;
}  // namespace

void SetOperationName(const char *name) { g_operation_name = name; }

const char *CurrentOperationName() { return g_operation_name; }

void TraceWriteLine(const char *op, const char *text, int add_line_end) {
    if (g_trace_file == nullptr) return;
    std::fprintf(g_trace_file, add_line_end ? "%s: %s\n" : "%s: %s", op ? op : "(null)", text ? text : "(null)");
    std::fflush(g_trace_file);
}

int TraceMessageV(const char *fmt, std::va_list args) {
    if (g_trace_file == nullptr) return 0;
    // vsnprintf never writes past the buffer: a longer message is cut at
    // 4095 characters.
    char buffer[4096];
    buffer[0] = '\0';
    if (fmt != nullptr) std::vsnprintf(buffer, sizeof buffer, fmt, args);
    size_t length = std::strlen(buffer);
    int add_line_end = (length > 0 && buffer[length - 1] == '\n') ? 0 : 1;
    TraceWriteLine(g_operation_name, buffer, add_line_end);
    return 0;
}

}  // namespace zelex

extern "C" ZELEX_API int32_t ZELEx_SetDebugFile(const char *) { return 0; }
