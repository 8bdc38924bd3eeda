// status.cpp - the status number and severity of an object as integers,
// the display name of a severity, and the translation of a status number
// from one repository into another.
#include "frame/frame.h"
#include "objects/value_entry.h"
#include "zelex.h"

namespace zelex {
namespace {

// Returned in place of a status or severity that cannot be read.
constexpr int32_t kUnreadable = 999;

int32_t ReadSeverityOrStatus(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                             bool severity) {
    SetOperationName(severity ? "ZELEx_GetSeverity" : "ZELEx_GetStatus");
    TraceMessage("Started...");
    char value[16] = {};
    const int32_t rc =
        ZELEx_GetILPValue(repository, class_name, object_name, severity ? "severity" : "status_no", value, 15);
    // The property read named itself: the lines below carry its name.
    int32_t result = kUnreadable;
    if (rc == 0) {
        result = TextToInt32(BoundedText(value, sizeof value));
        TraceMessage("Called ZELEx_GetLPValue successfully - severity = %s, %d", value, result);
    } else {
        TraceMessage("Error getting severity or status");
    }
    TraceMessage("End, rc = %d", rc);
    return result;
}

// The text ZELEx_GetSeverityName returns, valid until its next call.
char g_severity_name[256];

const char *GetSeverityName(ZELRV_Repository *repository, int32_t severity) {
    g_severity_name[0] = '\0';
    if (severity < 0 || severity > 9) return g_severity_name;
    QueryResources nothing_held;
    const int32_t rc =
        RetryLoop(nothing_held, [&] { return ZELRV_Severity_GetName(repository, severity, g_severity_name); });
    if (rc != 0) g_severity_name[0] = '\0';  // a failed lookup leaves no partial text
    g_severity_name[sizeof g_severity_name - 1] = '\0';
    return g_severity_name;
}

int32_t MapStatusNo(ZELRV_Repository *source, ZELRV_Repository *destination, int32_t status, int32_t *mapped) {
    char name[1024] = {};
    const int32_t rc = ZELRV_Severity_GetName(source, status, name);
    if (rc != 0) return rc;
    name[sizeof name - 1] = '\0';
    return ZELRV_Status_Map(destination, name, mapped, 1);
}

}  // namespace
}  // namespace zelex

extern "C" {

int32_t ZELEx_GetSeverity(ZELRV_Repository *repository, const char *class_name, const char *object_name) {
    return zelex::Guarded([&] { return zelex::ReadSeverityOrStatus(repository, class_name, object_name, true); },
                          zelex::kUnreadable, zelex::kUnreadable);
}

int32_t ZELEx_GetStatus(ZELRV_Repository *repository, const char *class_name, const char *object_name) {
    return zelex::Guarded([&] { return zelex::ReadSeverityOrStatus(repository, class_name, object_name, false); },
                          zelex::kUnreadable, zelex::kUnreadable);
}

const char *ZELEx_GetSeverityName(ZELRV_Repository *repository, int32_t severity) {
    return zelex::Guarded([&] { return zelex::GetSeverityName(repository, severity); }, static_cast<const char *>(""),
                          static_cast<const char *>(""));
}

int32_t ZELEx_MapStatusNo(ZELRV_Repository *source, ZELRV_Repository *destination, int32_t status, int32_t *mapped) {
    return zelex::Guarded([&] { return zelex::MapStatusNo(source, destination, status, mapped); });
}

}  // extern "C"
