/*
 * log.cpp - the plug-in's log file, its debug level and the error report.
 */
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "build.h"
#include "moxevt.h"

namespace tavik {

std::atomic<int> g_debug_level{0};

namespace {

// The log stream; null while closed or when it could not be opened.
std::FILE *g_log = nullptr;

}  // namespace

void InitLogFile() {
    char path[MOXEVT_PATH_MAX] = {};
    EmEvt_logDir(std::getenv("COMPUTERNAME"), path);
    path[MOXEVT_PATH_MAX - 1] = '\0';

    // The file name goes after the directory in the same 260-byte buffer.  A
    // directory too long for it, or none at all, leaves the plug-in without a
    // log rather than writing to a cut or unrelated path.
    const std::size_t dir_len = std::strlen(path);
    const int n = std::snprintf(path + dir_len, sizeof path - dir_len, "/%s", kLogFileName);
    if (dir_len == 0 || n < 0 || static_cast<std::size_t>(n) >= sizeof path - dir_len) return;

    g_log = std::fopen(path, "we");
    if (!g_log) return;
    LogWrite("Initialising logfile: %s\n", path);
    LogFlush();
}

void CloseLogFile() {
    LogWrite("Closing ...\n");
    if (g_log) {
        std::fclose(g_log);
        g_log = nullptr;
    }
}

void LogWrite(const char *format, ...) {
    if (!g_log) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(g_log, format, ap);
    va_end(ap);
}

void LogFlush() {
    if (g_log) std::fflush(g_log);
}

void ReportError(const char *text) {
    EmEvt_Record record;
    std::memset(&record, 0, sizeof record);
    record.severity = MOXEVT_SEV_ERROR;
    record.message = text;
    record.module = kModuleName;
    EmEvt_wto(MOXEVT_ROUTE_CONSOLE, &record);

    LogWrite("%s\n", text);
    LogFlush();
}

TimeStamp::TimeStamp() {
    const std::time_t now = std::time(nullptr);
    if (!ctime_r(&now, text)) std::snprintf(text, sizeof text, "%s\n", "(no time)");
}

}  // namespace tavik
