// errors.cpp - return-code texts, the SQL-error test and the common release
// of repository-side handles.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "frame/frame.h"
#include "zelex.h"

namespace zelex {

int32_t g_sql_error_retries = 5;

int CheckSQLError(int32_t rc) {
    if (rc != ZELEX_RC_DATABASE) return 0;
    TraceMessage("SQL Error Encountered...");
    return 1;
}

void FreeQueryResources(ZELRV_PropertyList **property_list, ZELRV_ObjectList **object_list,
                        ZELRV_ObjectCriteria **object_criteria, ZELRV_ClassCriteria **class_criteria,
                        ZELRV_ClassNameList **class_name_list, ZELRV_ClassPropertyList **clp_list,
                        ZELRV_InstancePropertyList **ilp_list) {
    // The class-name list goes before the class criteria it was selected with.
    if (property_list && *property_list) ZELRV_PropertyList_Free(property_list);
    if (object_list && *object_list) ZELRV_ObjectList_Free(object_list);
    if (object_criteria && *object_criteria) ZELRV_ObjectCriteria_Free(object_criteria);
    if (class_name_list && *class_name_list) ZELRV_ClassNameList_Free(class_name_list);
    if (class_criteria && *class_criteria) ZELRV_ClassCriteria_Free(class_criteria);
    if (clp_list && *clp_list) ZELRV_ClassPropertyList_Free(clp_list);
    if (ilp_list && *ilp_list) ZELRV_InstancePropertyList_Free(ilp_list);
    // The client library sets the variables to null; make sure of it, so a
    // second call frees nothing.
    if (property_list) *property_list = nullptr;
    if (object_list) *object_list = nullptr;
    if (object_criteria) *object_criteria = nullptr;
    if (class_name_list) *class_name_list = nullptr;
    if (class_criteria) *class_criteria = nullptr;
    if (clp_list) *clp_list = nullptr;
    if (ilp_list) *ilp_list = nullptr;
}

namespace {

constexpr const char *kNoMessage = "No error message available for this return code";

constexpr const char *kMessages[] = {
    /*  0 */ "Operation successful",
    /*  1 */ nullptr,
    /*  2 */ nullptr,
    /*  3 */ "Unknown error",
    /*  4 */ "Function not implemented yet",
    /*  5 */ "Invalid kernel context",
    /*  6 */ "Invalid map file",
    /*  7 */ "Invalid repository",
    /*  8 */ "Invalid object",
    /*  9 */ "Invalid parent",
    /* 10 */ "Invalid class",
    /* 11 */ "Invalid pointer parameter",
    /* 12 */ "Select in progress",
    /* 13 */ "No select",
    /* 14 */ "More data",
    /* 15 */ "End of data",
    /* 16 */ "No match",
    /* 17 */ "Maximum number of subscriptions reached",
    /* 18 */ "Not enough memory to complete the operation",
    /* 19 */ "Window handle invalid",
    /* 20 */ "Kernel not ready",
    /* 21 */ "No popup menu",
    /* 22 */ "Process could not be started",
    /* 23 */ "Invalid menu ID",
    /* 24 */ "Invalid operator",
    /* 25 */ "Invalid repository context",
    /* 26 */ "Buffer too small",
    /* 27 */ "Out of repository context block. Too many repository connections",
    /* 28 */ "Repository login failed",
    /* 29 */ "Low level database error",
    /* 30 */ "String data length was truncated",
    /* 31 */ "Missing classname",
    /* 32 */ "Class is virtual",
    /* 33 */ "Datatype invalid",
    /* 34 */ "Datatype mismatch",
    /* 35 */ "Required properity missing",
    /* 36 */ "Error on temporary file",
    /* 37 */ "Class level property missing",
    /* 38 */ "Superclass name missing",
    /* 39 */ "No instance level property",
    /* 40 */ "Invalid property",
    /* 41 */ "Data length too long",
    /* 42 */ "Class already exists",
    /* 43 */ "Invalid property name",
    /* 44 */ "Operation failed",
    /* 45 */ "Class is a system class",
    /* 46 */ "Class has a subclass",
    /* 47 */ "Class has an instance",
    /* 48 */ "Property already exists",
    /* 49 */ "Library could not be loaded",
    /* 50 */ "Menu format error",
    /* 51 */ "Menu parameters too long",
    /* 52 */ "Registry key could not be opened",
    /* 53 */ "Menu parameter not found",
    /* 54 */ "System error",
    /* 55 */ "Invalid value",
    /* 56 */ "Version number unknown or outdated",
    /* 57 */ "Invalid notification code",
    /* 58 */ "Create process failed",
    /* 59 */ "Invalid notification handle",
    /* 60 */ "Notification already enabled",
    /* 61 */ "Repository connection busy",
    /* 62 */ "Property is readonly",
    /* 63 */ "Class is protected",
    /* 64 */ "Property cannot be required",
    /* 65 */ "Name is not unique",
    /* 66 */ "Property require value",
    /* 67 */ "Invalid length",
};

// Large enough for the longest text (code 27) and its terminator.
char g_error_text[65];

constexpr bool AllTextsFit() {
    for (const char *text : kMessages) {
        if (text != nullptr && std::char_traits<char>::length(text) >= sizeof g_error_text) return false;
    }
    return std::char_traits<char>::length(kNoMessage) < sizeof g_error_text;
}
static_assert(AllTextsFit(), "an error text does not fit the error-text buffer");

}  // namespace
}  // namespace zelex

extern "C" ZELEX_API const char *ZELEx_PrintError(int32_t rc) {
    using namespace zelex;
    g_error_text[0] = '\0';
    const char *text = kNoMessage;
    if (rc >= 0 && static_cast<size_t>(rc) < std::size(kMessages) && kMessages[rc] != nullptr) text = kMessages[rc];
    std::snprintf(g_error_text, sizeof g_error_text, "%s", text);
    return g_error_text;
}
