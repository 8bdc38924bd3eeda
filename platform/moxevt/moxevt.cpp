/*
 * moxevt.cpp - the event library: the log directory and the operator's
 * event console ("console.log" in that directory).
 */
#include "moxevt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Copies dir into the caller's buffer; "" and -1 when it does not fit.
int FillDir(std::string_view dir, char *out) {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    // After trailing slashes are trimmed, an empty directory or one too long to fit with its
    // terminator is refused. A lone "/" is kept because the loop stops at size 1. For example,
    // "/var/log//" becomes "/var/log" (8 characters), which fits when MOXEVT_PATH_MAX is at least
    // 9.
    if (dir.empty() || dir.size() >= MOXEVT_PATH_MAX) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, dir.data(), dir.size());
    out[dir.size()] = '\0';
    return 0;
}

bool IsWritableDir(const std::string &dir) {
    struct stat st {};
    // A directory counts only if stat succeeds, it is a directory, and the process may both create
    // entries in it (W) and reach them (X).
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p with mode 0700 for the parts that are missing.
bool MakeDirs(const std::string &dir) {
    // Each prefix ending just before a '/', then the whole path, is made in turn. For "/a/b" the
    // loop makes "/a", then "/a/b". Starting at 1 skips the empty prefix of an absolute path.
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        // EEXIST is accepted for every prefix, so existing parents pass. Whether the final path is
        // a usable directory is settled only by the IsWritableDir check after the loop.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return IsWritableDir(dir);
}

std::string DefaultDir() {
    std::string state;
    // Only absolute values are used. XDG_STATE_HOME wins over HOME, which gives
    // "$HOME/.local/state" as the fallback base.
    if (const char *x = std::getenv("XDG_STATE_HOME"); x && *x == '/')
        state = x;
    else if (const char *home = std::getenv("HOME"); home && *home == '/')
        state = std::string(home) + "/.local/state";
    if (!state.empty()) {
        std::string dir = state + "/moxevt";
        // An existing writable directory is used as it is; otherwise it is created. When neither
        // works, the temporary directory is returned as it stands, without a moxevt subdirectory.
        if (IsWritableDir(dir) || MakeDirs(dir)) return dir;
    }
    const char *tmp = std::getenv("TMPDIR");
    return (tmp && *tmp == '/') ? std::string(tmp) : std::string("/tmp");
}

std::string LogDir() {
    // A non-empty MOXEVT_LOGDIR is taken verbatim, even when relative, with none of the checks or
    // creation that DefaultDir does.
    if (const char *env = std::getenv("MOXEVT_LOGDIR"); env && *env) return env;
    return DefaultDir();
}

// A name field of the console line: blanks become '_', nothing gives "-".
void AppendName(std::string &line, const char *name) {
    if (!name || !*name) {
        line += '-';
        return;
    }
    for (const char *p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Bytes up to and including space, and DEL, become '_' so the name stays one space-free
        // field. Bytes of 0x80 and above pass through unchanged.
        line += (c <= ' ' || c == 0x7f) ? '_' : static_cast<char>(c);
    }
}

void AppendMessage(std::string &line, const char *message) {
    std::string_view text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one line break
        // Each remaining CR or LF becomes the two characters backslash and 'n', keeping every
        // record on one line. For example, "a\r\nb" gives a, backslash, n, b. Other control bytes
        // except tab become '?'.
        if (c == '\n' || c == '\r')
            line += "\\n";
        else if ((c < ' ' && c != '\t') || c == 0x7f)
            line += '?';
        else
            line += static_cast<char>(c);
    }
}

void AppendTimeStamp(std::string &line) {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    struct tm tm {};
    localtime_r(&tv.tv_sec, &tm);
    char buf[64];
    // The stamp is local time to the second, then milliseconds, then the UTC offset, as in
    // "T12:00:05.123+0100".
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    // tv_usec / 1000 lies in 0..999, so %03d always prints three digits; for example, 45000
    // microseconds gives ".045".
    n += std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
    std::strftime(buf + n, sizeof buf - n, "%z", &tm);
    line += buf;
}

std::string NodeName() {
    // A non-empty COMPUTERNAME is preferred over the host name.
    if (const char *env = std::getenv("COMPUTERNAME"); env && *env) return env;
    char host[256] = {};
    // The buffer is zeroed and one byte short of it is passed, so the result stays terminated even
    // when the name is truncated.
    if (gethostname(host, sizeof host - 1) == 0) return host;
    // An empty node name is written as "-" by AppendName.
    return {};
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may store fewer bytes than asked. The loop resumes where it stopped, and a call
        // interrupted by a signal is retried.
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// The console mirror and its context, set by EmEvt_setConsoleMirror.
struct Mirror {
    EmEvt_ConsoleMirror fn;
    void *context;
};
std::mutex g_mirror_lock;
Mirror g_mirror{nullptr, nullptr};

// Hands the line (without its newline) to the mirror, if any.  The mirror
// is called outside the lock, so that it may take its time.
void MirrorLine(const std::string &line) {
    Mirror mirror;
    {
        const std::lock_guard<std::mutex> hold(g_mirror_lock);
        // The pair is copied under the lock, so the function and its context always come from the
        // same EmEvt_setConsoleMirror call.
        mirror = g_mirror;
    }
    if (mirror.fn) mirror.fn(line.c_str(), mirror.context);
}

}  // namespace

extern "C" MOXEVT_API void EmEvt_setConsoleMirror(EmEvt_ConsoleMirror mirror, void *context) {
    const std::lock_guard<std::mutex> hold(g_mirror_lock);
    g_mirror = Mirror{mirror, context};
}

extern "C" MOXEVT_API int EmEvt_logDir(const char * /*node*/, char *dir) {
    if (!dir) return -1;
    try {
        // A throw while building the path is reported the same way as a path that does not fit: -1
        // and an empty buffer.
        return FillDir(LogDir(), dir);
    } catch (...) {
        dir[0] = '\0';
        return -1;
    }
}

extern "C" MOXEVT_API int EmEvt_wto(int route, const EmEvt_Record *record) {
    if (route != MOXEVT_ROUTE_CONSOLE || !record) {
        errno = EINVAL;
        return -1;
    }
    try {
        std::string line;
        AppendTimeStamp(line);
        line += ' ';
        const std::string node = NodeName();
        AppendName(line, node.c_str());
        line += ' ';
        const unsigned char sev = static_cast<unsigned char>(record->severity);
        // A severity outside printable ASCII becomes '-', so that field is always exactly one
        // character.
        line += (sev > ' ' && sev < 0x7f) ? static_cast<char>(sev) : '-';
        line += ' ';
        AppendName(line, record->module);
        line += ' ';
        AppendMessage(line, record->message);
        line += '\n';

        // The directory is resolved for every record, so a changed MOXEVT_LOGDIR applies from the
        // next record on. O_APPEND places each record at the end even when other processes append
        // too.
        const std::string path = LogDir() + "/console.log";
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        int rc = fd < 0 ? -1 : WriteAll(fd, line);
        // errno from open or write is saved before close can change it. A close failure is
        // reported only when the write had succeeded.
        int saved = errno;
        if (fd >= 0 && close(fd) != 0 && rc == 0) {
            rc = -1;
            saved = errno;
        }
        // The mirror receives the line without its newline, and it is called even when the file
        // could not be written.
        line.pop_back();
        MirrorLine(line);
        // errno is restored after the mirror, which may have changed it.
        errno = saved;
        return rc;
    } catch (...) {
        errno = ENOMEM;
        return -1;
    }
}
