/*
 * tavik.cpp - the Perl event-action plug-in: loading and unloading, the
 * plug-in lock, and the three exports DebugLevel, PerlExec and PerlReload.
 *
 * Loading and unloading are the ELF constructor and destructor of the
 * library.  This host has no per-thread load notifications, so the plug-in
 * writes no thread attach/detach lines.
 */
#include "tavik.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "build.h"
#include "interp.h"
#include "log.h"

namespace tavik {
namespace {

// The plug-in lock: serialises all use of the interpreter.  It exists for
// the library's whole life (it needs no destructor, so exit() cannot take
// it away before the unload function runs).
std::mutex g_lock;
static_assert(std::is_trivially_destructible_v<std::mutex>);

// atoi's reading of a level text, without its overflow: out-of-range
// numbers are held to the int range.
int ParseLevel(const char *text) {
    if (!text) return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int ParmLength(const char *parm) {
    const std::size_t len = std::strlen(parm);
    return len > INT_MAX ? INT_MAX : static_cast<int>(len);
}

void Load() {
    PerlProcessInit();
    InitLogFile();
    if constexpr (!kCompat) {
        if (Level() > 2) {
            LogWrite("%s\tDll entry, Process Attach\n", TimeStamp().text);
            LogFlush();
        }
        InitPerlEnvironment();
    } else {
        InitPerlEnvironment();
        if (Level() > 2) {
            LogWrite("%s\tDll entry, Process Attach\n", TimeStamp().text);
            LogFlush();
        }
    }
}

void Unload() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        PerlBindContext();
        DestroyAllPerlEnvironments();
    }
    if (Level() > 2) LogWrite("%s\tDll entry, Proces Detach\n", TimeStamp().text);
    CloseLogFile();
}

int Exec(const char *parm) {
    int result;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        PerlBindContext();
        if (Level() > 0)  // the time is only taken for this line: it costs more than the call
            LogWrite("%s\tParm: %s (len: %d)\n", TimeStamp().text, parm, ParmLength(parm));

        if (!PerlAvailable()) {
            if constexpr (kCompat) {
                LogWrite("\tPerl environment not available, skipping ...\n");
                ReportError("TAVIK_ERROR: Perl environment not available");
                return 1;
            } else {
                ReportError("TAVIK_ERROR: Perl environment not available, skipping ...");
                return -1;
            }
        }

        // "<function>" or "<function> <argument>": the first space ends the
        // name, the spaces after it are skipped, the rest is the argument.
        std::string copy(parm);
        char *name = copy.data();
        const char *arg = nullptr;
        if (char *space = std::strchr(name, ' ')) {
            *space = '\0';
            const char *rest = space + 1;
            while (*rest == ' ') ++rest;
            if (*rest) arg = rest;
            if (Level() > 1) {
                if (arg)
                    LogWrite("\t\tFunction: %s\n\t\tArgument: %s\n", name, arg);
                else
                    LogWrite("\t\tFunction: %s\n\t\tNo arguments\n", name);
            }
        } else if (Level() > 1) {
            LogWrite("\t\tNo arguments\n");
        }

        result = PerlCallSub(name, arg);
    }
    if constexpr (!kCompat) LogFlush();
    return result;
}

int Reload() {
    std::lock_guard<std::mutex> lock(g_lock);
    if constexpr (kCompat) {
        // Only a working interpreter is destroyed; one whose script failed
        // is set aside (and destroyed at unload).
        PerlBindContext();
        if (PerlAvailable())
            TermPerlEnvironment();
        else
            KeepPerlEnvironment();
        InitPerlEnvironment();
        return PerlAvailable() ? 0 : 1;
    } else {
        PerlClearAvailable();
        PerlBindContext();
        if (PerlInterpreterExists()) {
            LogWrite("Terminating old Perl environment\n");
            TermPerlEnvironment();
        }
        LogWrite("Initializing new Perl environment\n");
        InitPerlEnvironment();
        return PerlAvailable() ? 1 : 0;
    }
}

__attribute__((constructor)) void OnLoad() {
    try {
        Load();
    } catch (...) {
        // Loading never fails because of the plug-in's own work.
    }
}

__attribute__((destructor)) void OnUnload() {
    try {
        Unload();
    } catch (...) {}
}

}  // namespace
}  // namespace tavik

extern "C" TAVIK_API int DebugLevel(const char *level) {
    const int value = tavik::ParseLevel(level);
    tavik::g_debug_level.store(value, std::memory_order_relaxed);
    tavik::LogWrite("DebugLevel set to %d\n", value);
    tavik::LogFlush();
    return 0;
}

extern "C" TAVIK_API int PerlExec(const char *parm) {
    try {
        return tavik::Exec(parm ? parm : "");
    } catch (...) {
        return -1;
    }
}

extern "C" TAVIK_API int PerlReload(void) {
    try {
        return tavik::Reload();
    } catch (...) {
        return tavik::kCompat ? 1 : 0;
    }
}
