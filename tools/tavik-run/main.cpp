/*
 * tavik-run - try Perl event-action scripts the way the event engine runs
 * them.
 *
 *   tavik-run [--plugin PATH | --compat] [--script FILE] [--logdir DIR]
 *             [--debug N] [--keep-going] [ACTION...]
 *
 * Loads the plug-in with dlopen(RTLD_NOW | RTLD_LOCAL), as the engine does,
 * then passes each ACTION to PerlExec, or with no ACTION each line of
 * standard input, and prints each result on a line of its own.  Two lines
 * are commands instead: ":reload" calls PerlReload and ":debug N" calls
 * DebugLevel (their results are printed too); any other line that begins
 * with ':' is refused.  Empty lines and lines that begin with '#' are
 * skipped.  Unloading the plug-in at the end writes the last log line.
 *
 * Every "TAVIK_ERROR:" line the plug-in sends to the event console is also
 * written to standard error as it happens (the event library's console
 * mirror, moxevt.h).  A step failed when it sent such a line, or when an
 * action returned -1; loading the plug-in is the first step, unloading it
 * the last.  The run stops at the first failed step (nothing more runs, the
 * plug-in is unloaded); with --keep-going every action runs.
 *
 * --script sets MOXOPRPERL and --logdir sets MOXEVT_LOGDIR before the
 * plug-in is loaded (the log directory is created, mode 0700, when
 * missing); --debug N runs ":debug N" first.  Options are read as every
 * tool of the project reads them (tools/options): "--name VALUE" or
 * "--name=VALUE", and "--" before actions that begin with "-".
 *
 * Exit status: 0 when every step worked, 1 when a step failed or the
 * plug-in or its log directory is unusable, 2 for a usage error (in the
 * arguments, or a refused line of standard input).
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "moxevt.h"
#include "options.h"
#include "tavik.h"

namespace {

constexpr const char kDefaultPlugin[] = "libtavik.so.1";
constexpr const char kCompatPlugin[] = "libtavik-compat.so.1";

// The help text (--help); the manual page is made from it at build time.
constexpr const char kHelp[] =
    "usage: tavik-run [--plugin PATH | --compat] [--script FILE] [--logdir DIR]\n"
    "                 [--debug N] [--keep-going] [ACTION...]\n"
    "\n"
    "Loads the Perl event-action plug-in as the event engine does and runs each\n"
    "ACTION (\"function [argument]\"), or each line of standard input, through its\n"
    "PerlExec, printing each result on a line of its own.  The lines \":reload\" and\n"
    "\":debug N\" call PerlReload and DebugLevel; other lines that begin with \":\"\n"
    "are refused.  Empty lines and lines that begin with \"#\" are skipped.\n"
    "\n"
    "options:\n"
    "  -p, --plugin PATH   the plug-in to load (default libtavik.so.1)\n"
    "  --compat            load libtavik-compat.so.1, the older build\n"
    "  -s, --script FILE   the Perl script (sets MOXOPRPERL; default /tmp/TEST.PL)\n"
    "  -l, --logdir DIR    the log directory (sets MOXEVT_LOGDIR; created, mode\n"
    "                      0700, when missing)\n"
    "  -d, --debug N       run \":debug N\" first\n"
    "  -k, --keep-going    run every action even after a failure\n"
    "  -h, --help          print this text\n"
    "  --                  ends the options (for an action that begins with \"-\")\n"
    "\n"
    "Each \"TAVIK_ERROR:\" line the plug-in sends to the event console\n"
    "(DIR/console.log) is also written to standard error.  A step failed when it\n"
    "sent such a line or when an action returned -1; loading the script is the\n"
    "first step, unloading it the last.  The run stops at the first failure\n"
    "unless --keep-going is given.\n"
    "\n"
    "exit status: 0 every step worked; 1 a step failed, or the plug-in or the\n"
    "log directory is unusable; 2 a usage error (also a refused input line).\n";

struct Plugin {
    void *handle = nullptr;
    TavikDebugLevelFn debug_level = nullptr;
    TavikPerlExecFn perl_exec = nullptr;
    TavikPerlReloadFn perl_reload = nullptr;

    Plugin() = default;
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;
    ~Plugin() { Unload(); }
    void Unload() {
        if (handle) dlclose(handle);
        handle = nullptr;
    }
};

// The plug-in's failures as the console mirror sees them.
struct Failures {
    int reported = 0;  // "TAVIK_ERROR:" console lines so far
};

// The console mirror: echoes the plug-in's failure lines on stderr, from
// "TAVIK_ERROR:" on, and counts them.
void EchoFailure(const char *line, void *context) {
    const char *error = std::strstr(line, "TAVIK_ERROR:");
    if (!error) return;
    std::fprintf(stderr, "%s\n", error);
    ++static_cast<Failures *>(context)->reported;
}

template <typename Fn>
bool Find(void *handle, const char *name, Fn &fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn) std::fprintf(stderr, "tavik-run: the plug-in lacks %s\n", name);
    return fn != nullptr;
}

// True for a decimal integer, optionally signed.
bool IsInteger(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What a line asks for, and the problem when it is refused.
enum class LineKind { kSkip, kReload, kDebug, kAction, kRefused };

LineKind Classify(std::string_view line, std::string *problem) {
    if (line.empty() || line.front() == '#') return LineKind::kSkip;
    if (line.front() != ':') return LineKind::kAction;
    if (line == ":reload") return LineKind::kReload;
    if (line.substr(0, 7) == ":debug ") {
        if (IsInteger(line.substr(7))) return LineKind::kDebug;
        *problem = "\":debug\" needs a number, got \"" + std::string(line) + "\"";
        return LineKind::kRefused;
    }
    *problem = "unknown command \"" + std::string(line) + "\" (the commands are \":reload\" and \":debug N\")";
    return LineKind::kRefused;
}

// Runs one line that Classify accepted and prints its result.  Returns
// false when the step failed: it reported a failure, or the action
// returned -1.
bool RunLine(const Plugin &plugin, const Failures &failures, LineKind kind, std::string_view line) {
    const int reported = failures.reported;
    int result = 0;
    if (kind == LineKind::kReload) {
        result = plugin.perl_reload();
    } else if (kind == LineKind::kDebug) {
        result = plugin.debug_level(std::string(line.substr(7)).c_str());
    } else {
        result = plugin.perl_exec(std::string(line).c_str());
    }
    std::printf("%d\n", result);
    std::fflush(stdout);
    return failures.reported == reported && !(kind == LineKind::kAction && result == -1);
}

// Makes the log directory (mode 0700 for the parts made), like mkdir -p.
bool MakeLogDir(const std::string &dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        if (mkdir(dir.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    if (std::filesystem::is_directory(dir, ec) && access(dir.c_str(), W_OK | X_OK) == 0) return true;
    std::fprintf(stderr, "tavik-run: cannot use the log directory %s: %s\n", dir.c_str(), std::strerror(errno));
    return false;
}

constexpr tool_options::Option kOptions[] = {
    {"--plugin", "-p", true}, {"--compat"},           {"--script", "-s", true}, {"--logdir", "-l", true},
    {"--debug", "-d", true},  {"--keep-going", "-k"}, {"--help", "-h"},
};

int UsageError(const std::string &problem) {
    std::fprintf(stderr, "tavik-run: %s\n", problem.c_str());
    std::fprintf(stderr, "%.*s", static_cast<int>(std::strstr(kHelp, "\n\n") - kHelp + 1), kHelp);
    std::fputs("(tavik-run --help for more)\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    for (const std::string &word : words) {
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    tool_options::Parsed parsed;
    const std::string problem = tool_options::Parse(words, kOptions, tool_options::Repeats::kAllowed, &parsed);
    if (!problem.empty()) return UsageError(problem);

    // The options take effect in the order given: the last of --plugin and
    // --compat names the plug-in.
    std::string plugin_path = kDefaultPlugin;
    std::string debug;
    bool with_debug = false;
    for (const tool_options::Parsed::Given &given : parsed.given) {
        const std::string_view name = given.option->name;
        if (name == "--plugin") {
            plugin_path = given.value;
        } else if (name == "--compat") {
            plugin_path = kCompatPlugin;
        } else if (name == "--script") {
            setenv("MOXOPRPERL", given.value.c_str(), 1);
        } else if (name == "--logdir") {
            if (given.value.empty()) return UsageError("--logdir needs a folder");
            setenv("MOXEVT_LOGDIR", given.value.c_str(), 1);
        } else if (name == "--debug") {
            debug = given.value;
            with_debug = true;
        }
    }
    const bool keep_going = parsed.Has("--keep-going");
    if (with_debug && !IsInteger(debug)) return UsageError("--debug needs a number, got \"" + debug + "\"");
    const std::vector<std::string> &actions = parsed.words;
    for (const std::string &action : actions) {
        std::string refused;
        if (Classify(action, &refused) == LineKind::kRefused) return UsageError(refused);
    }
    if (const char *dir = std::getenv("MOXEVT_LOGDIR"); parsed.Has("--logdir") && !MakeLogDir(dir)) return 1;

    Failures failures;
    EmEvt_setConsoleMirror(EchoFailure, &failures);
    Plugin plugin;
    plugin.handle = dlopen(plugin_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin.handle) {
        std::fprintf(stderr, "tavik-run: cannot load %s: %s\n", plugin_path.c_str(), dlerror());
        return 1;
    }
    if (!Find(plugin.handle, "DebugLevel", plugin.debug_level) || !Find(plugin.handle, "PerlExec", plugin.perl_exec) ||
        !Find(plugin.handle, "PerlReload", plugin.perl_reload))
        return 1;

    bool failed = failures.reported > 0;  // the script did not load
    bool refused = false;
    if (with_debug) plugin.debug_level(debug.c_str());

    // Runs one line; false when the run is to stop.
    auto step = [&](std::string_view line) {
        std::string problem;
        const LineKind kind = Classify(line, &problem);
        if (kind == LineKind::kSkip) return true;
        if (kind == LineKind::kRefused) {
            std::fprintf(stderr, "tavik-run: %s\n", problem.c_str());
            refused = true;
        } else if (!RunLine(plugin, failures, kind, line)) {
            failed = true;
        }
        return keep_going || !(failed || refused);
    };
    if (failed && !keep_going) {
        // The script did not load: nothing runs.
    } else if (!actions.empty()) {
        for (const std::string &action : actions)
            if (!step(action)) break;
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!step(line)) break;
        }
    }
    const bool stopped = !keep_going && (failed || refused);
    const int before_unload = failures.reported;
    plugin.Unload();
    EmEvt_setConsoleMirror(nullptr, nullptr);
    failed = failed || failures.reported > before_unload;
    if (stopped) std::fputs("tavik-run: stopped at the first failure (--keep-going runs every action)\n", stderr);
    return refused ? 2 : failed ? 1 : 0;
}
