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
    // A null format means the entry has no message. Nothing is written in that case, and only the
    // code reaches the caller, as with the sequence-number criterion of the sequence check.
    if (format == nullptr) return;
    if (report == Report::kTrace) {
        // The trace takes the format and code as they are, so only the standard-output path
        // formats the text here.
        TraceMessage(format, code);
        return;
    }
    char text[160];
    // snprintf cuts a longer message at 159 characters and still ends it with a terminator, so the
    // fixed buffer holds any format.
    std::snprintf(text, sizeof text, format, code);
    // PrintLine adds the line end that some formats lack, such as the child UUID one, so each
    // failure prints as one line.
    PrintLine(text);
}
#pragma GCC diagnostic pop

}  // namespace

void PrintLine(const char *text) {
    const std::size_t length = std::strlen(text);
    std::fwrite(text, 1, length, stdout);
    // An empty text still gives a blank line, because the length test comes before text[length -
    // 1] is read. For example, "abc" gets a "\n" added and "abc\n" does not.
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
}

int32_t AddCriteria(ZELRV_ObjectCriteria *criteria, std::initializer_list<AssociationEntry> entries, Report report) {
    for (const AssociationEntry &e : entries) {
        // Entries are added in list order with the no-value flag 0, so every entry's value is used
        // as given.
        const int32_t rc = ZELRV_ObjectCriteria_Add(criteria, e.name, e.type, e.length, e.value, 0, 1);
        if (rc != 0) {
            // The walk stops at the first failure, and the entries already added stay in the
            // criteria; the callers release them on a nonzero return.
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
            // Property-list failures always go to the trace and never to standard output.
            ReportFailure(e.failure, rc, Report::kTrace);
            return rc;
        }
    }
    return 0;
}

int32_t AddInclusionEnds(ZELRV_ObjectCriteria *criteria, const char *parent_class, const ZELEx_UUID &parent_uuid,
                         const char *child_class, const ZELEx_UUID &child_uuid) {
    return AddCriteria(
        criteria,
        {{"child_class", ZELRV_TYPE_STRING, kClassNameLength, child_class,
          "Unable to add destination class to list - %d\n"},
         {"child_uuid", ZELRV_TYPE_UUID, 16, child_uuid.bytes, "Unable to add destination uuid to list - %d"},
         {"parent_class", ZELRV_TYPE_STRING, kClassNameLength, parent_class,
          "Unable to add source class to list - %d\n"},
         {"parent_uuid", ZELRV_TYPE_UUID, 16, parent_uuid.bytes, "Unable to add source uuid to list - %d\n"}});
}

int32_t LookUpUuid(ZELRV_Repository *repository, const char *class_name, const char *object_name, ZELEx_UUID *uuid) {
    // The lookup holds no criteria or lists of its own, so an empty QueryResources is handed to
    // the loop.
    QueryResources nothing_held;
    return RetryLoop(nothing_held,
                     [&] { return ZELEx_GetUuidByClassAndName(repository, class_name, object_name, uuid); });
}

}  // namespace zelex
