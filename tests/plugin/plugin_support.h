/*
 * plugin_support.h - running the plug-in as the event engine does, in a
 * process of its own (its environment is read when it is loaded), and
 * reading back its log and the event console.
 */
#ifndef TESTS_PLUGIN_SUPPORT_H
#define TESTS_PLUGIN_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tavik.h"

namespace tavik_test {

inline const char *const kPlugin = TAVIK_PLUGIN;
inline const char *const kCompatPlugin = TAVIK_COMPAT_PLUGIN;
inline const std::string kScripts = TAVIK_SCRIPTS;

// A fresh directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "tavik-test-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Log text with every ctime time stamp line replaced by "<time>".
inline std::string NormaliseStamps(const std::string &log) {
    static const std::regex stamp(R"((^|\n)[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)");
    return std::regex_replace(log, stamp, "$1<time>\n");
}

inline std::string NormalisedLog(const std::string &path) { return NormaliseStamps(ReadFile(path)); }

// The console lines without their time stamps: "<node> <sev> <module> <message>".
inline std::vector<std::string> ConsoleLines(const std::string &dir) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(dir + "/console.log"));
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return lines;
}

// The plug-in loaded as the engine loads it; unloaded on destruction.
class Plugin {
public:
    explicit Plugin(const char *path = kPlugin) {
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) Die(dlerror());
        debug_level_ = reinterpret_cast<TavikDebugLevelFn>(dlsym(handle_, "DebugLevel"));
        perl_exec_ = reinterpret_cast<TavikPerlExecFn>(dlsym(handle_, "PerlExec"));
        perl_reload_ = reinterpret_cast<TavikPerlReloadFn>(dlsym(handle_, "PerlReload"));
        if (!debug_level_ || !perl_exec_ || !perl_reload_) Die("missing export");
    }
    ~Plugin() { Unload(); }
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    int DebugLevel(const char *level) const { return debug_level_(level); }
    int Exec(const char *parm) const { return perl_exec_(parm); }
    int Reload() const { return perl_reload_(); }
    void Unload() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }

private:
    [[noreturn]] static void Die(const char *why) {
        std::fprintf(stderr, "plug-in not loaded: %s\n", why);
        _exit(98);
    }
    void *handle_ = nullptr;
    TavikDebugLevelFn debug_level_ = nullptr;
    TavikPerlExecFn perl_exec_ = nullptr;
    TavikPerlReloadFn perl_reload_ = nullptr;
};

// Environment of a child: each name set to a value, or unset (nullopt).
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ChildResult {
    int status = -1;  // exit code; 97 for leaks found, 128+n for signal n (142: hung)
    std::string out;  // what the body wrote
};

// A child that has not finished after this long is ended by SIGALRM, so a
// deadlock fails its test instead of hanging it.
inline constexpr unsigned kChildSeconds = 120;

enum class LeakCheck { kOn, kOff };

// Runs body in a forked process with env applied and returns what it wrote.
// Under AddressSanitizer the child checks for leaks once the body (which
// unloads the plug-in) is done, unless told not to.
inline ChildResult RunChild(const Env &env, const std::function<void(std::string &)> &body,
                            LeakCheck leak_check = LeakCheck::kOn) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        alarm(kChildSeconds);
        for (const auto &[name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        int code = 0;
        {
            std::string out;
            body(out);
            const char *p = out.data();
            std::size_t left = out.size();
            while (left > 0) {
                const ssize_t n = write(fds[1], p, left);
                if (n <= 0) break;
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
#if defined(__SANITIZE_ADDRESS__)
        if (leak_check == LeakCheck::kOn && __lsan_do_recoverable_leak_check() != 0) code = 97;
#else
        (void)leak_check;
#endif
        std::fflush(nullptr);
        _exit(code);
    }
    close(fds[1]);
    ChildResult result;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) result.out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// The environment of a plug-in that logs into dir and runs script.
inline Env PluginEnv(const std::string &dir, const std::optional<std::string> &script) {
    return {{"MOXEVT_LOGDIR", dir}, {"MOXOPRPERL", script}, {"COMPUTERNAME", "testnode"}};
}

// The set-up lines for a script that parses and runs: those of the current
// build, or with compat those of the older build.
inline std::string SetUpLines(const std::string &dir, const std::string &script, bool compat = false) {
    return "Initialising logfile: " + dir + "/TAVIK.LOG\n" +
           (compat ? "\t\tMOXOPRPERL set to : " : "MOXOPRPERL set to : ") + script + "\n" + (compat ? "\t" : "") +
           "Perl environment succesfully initialized\n"
           "\tPerl script succesfully parsed\n"
           "\tPerl script ran successfully\n";
}

}  // namespace tavik_test

#endif
