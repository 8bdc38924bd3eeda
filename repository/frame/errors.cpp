// errors.cpp - the return-code text (ZELEx_PrintError; the table is
// return_texts.h), the SQL-error test and the common release
// of repository-side handles.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "frame/frame.h"
#include "frame/return_texts.h"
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

// Large enough for the longest text (code 27) and its terminator.
char g_error_text[65];

constexpr bool AllTextsFit() {
    for (const char *text : kReturnCodeTexts) {
        if (text != nullptr && std::char_traits<char>::length(text) >= sizeof g_error_text) return false;
    }
    return std::char_traits<char>::length(kNoReturnCodeText) < sizeof g_error_text;
}
static_assert(AllTextsFit(), "an error text does not fit the error-text buffer");

}  // namespace
}  // namespace zelex

extern "C" ZELEX_API const char *ZELEx_PrintError(int32_t rc) {
    using namespace zelex;
    g_error_text[0] = '\0';
    std::snprintf(g_error_text, sizeof g_error_text, "%s", ReturnCodeText(rc));
    return g_error_text;
}
