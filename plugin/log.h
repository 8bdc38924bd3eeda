/*
 * log.h - the plug-in's log file, its debug level and the error report.
 *
 * The log is opened (truncated) at load and closed at unload.  When it
 * cannot be opened every write to it is skipped; the plug-in works on.
 */
#ifndef TAVIK_LOG_H
#define TAVIK_LOG_H

#include <atomic>

namespace tavik {

// The debug level: set by DebugLevel, read without a lock by everyone.
extern std::atomic<int> g_debug_level;

inline int Level() { return g_debug_level.load(std::memory_order_relaxed); }

// Opens <log directory>/TAVIK.LOG for writing and writes its first line.
void InitLogFile();

// Writes "Closing ..." and closes the log.
void CloseLogFile();

// printf-style write to the log; nothing when the log is not open.
void LogWrite(const char *format, ...) __attribute__((format(printf, 1, 2)));

void LogFlush();

// Sends text to the event console and writes it, with a newline, to the
// log, which is then flushed.
void ReportError(const char *text);

// The ctime text of the current local time: 24 characters and a newline.
struct TimeStamp {
    TimeStamp();
    char text[32];
};

}  // namespace tavik

#endif
