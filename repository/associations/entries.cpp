// entries.cpp - adding the fixed entries of an association (see entries.h).
#include "associations/entries.h"

#include <cstdio>
#include <cstring>

#include "frame/frame.h"

namespace zelex {
namespace {

// The failure formats are fixed texts of the operations, each taking the
// code as its only argument.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void ReportFailure(const char *format, int32_t code, Report report) {
    if (format == nullptr) return;
    if (report == Report::kTrace) {
        TraceMessage(format, code);
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, format, code);
    PrintLine(text);
}
#pragma GCC diagnostic pop

}  // namespace

void PrintLine(const char *text) {
    const std::size_t length = std::strlen(text);
    std::fwrite(text, 1, length, stdout);
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
}

int32_t AddCriteria(ZELRV_ObjectCriteria *criteria, std::initializer_list<AssociationEntry> entries, Report report) {
    for (const AssociationEntry &e : entries) {
        const int32_t rc = ZELRV_ObjectCriteria_Add(criteria, e.name, e.type, e.length, e.value, 0, 1);
        if (rc != 0) {
            ReportFailure(e.failure, rc, report);
            return rc;
        }
    }
    return 0;
}

int32_t AddProperties(ZELRV_PropertyList *list, std::initializer_list<AssociationEntry> entries) {
    for (const AssociationEntry &e : entries) {
        const int32_t rc = ZELRV_PropertyList_Add(list, e.name, e.type, e.length, e.value, 0);
        if (rc != 0) {
            ReportFailure(e.failure, rc, Report::kTrace);
            return rc;
        }
    }
    return 0;
}

}  // namespace zelex
