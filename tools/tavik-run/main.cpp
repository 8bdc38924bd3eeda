/*
 * tavik-run - try Perl event-action scripts the way the event engine runs
 * them.
 *
 *   tavik-run [--plugin PATH | --compat] [--script FILE] [--logdir DIR]
 *             [--debug N] [ACTION...]
 *
 * Loads the plug-in with dlopen(RTLD_NOW | RTLD_LOCAL), as the engine does,
 * then passes each ACTION to PerlExec, or with no ACTION each line of
 * standard input, and prints each result on a line of its own.  Two lines
 * are commands instead: ":reload" calls PerlReload and ":debug N" calls
 * DebugLevel (their results are printed too).  Empty lines and lines that
 * begin with '#' are skipped.  Unloading the plug-in at the end writes the
 * last log line.
 *
 * --script sets MOXOPRPERL and --logdir sets MOXEVT_LOGDIR before the
 * plug-in is loaded; --debug N runs ":debug N" first.  Options are read as
 * every tool of the project reads them (tools/options): "--name VALUE" or
 * "--name=VALUE", and "--" before actions that begin with "-".
 *
 * Exit status: 0 after all actions ran (whatever their results), 1 when the
 * plug-in cannot be loaded, 2 for a usage error.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>

#include "options.h"
#include "tavik.h"

namespace {

constexpr const char kDefaultPlugin[] = "libtavik.so.1";
constexpr const char kCompatPlugin[] = "libtavik-compat.so.1";

struct Plugin {
    void *handle = nullptr;
    TavikDebugLevelFn debug_level = nullptr;
    TavikPerlExecFn perl_exec = nullptr;
    TavikPerlReloadFn perl_reload = nullptr;

    Plugin() = default;
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;
    ~Plugin()
    {
        if (handle)
            dlclose(handle);
    }
};

void Usage(std::FILE *out)
{
    std::fputs("usage: tavik-run [--plugin PATH | --compat] [--script FILE] [--logdir DIR]\n"
               "                 [--debug N] [ACTION...]\n"
               "Runs each ACTION (\"function [argument]\"), or each line of standard input,\n"
               "through the plug-in's PerlExec and prints its result.  The lines \":reload\"\n"
               "and \":debug N\" call PerlReload and DebugLevel.\n",
               out);
}

template <typename Fn> bool Find(void *handle, const char *name, Fn &fn)
{
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn)
        std::fprintf(stderr, "tavik-run: the plug-in lacks %s\n", name);
    return fn != nullptr;
}

// Runs one line: a command or an action.  Prints its result.
void RunLine(const Plugin &plugin, std::string_view line)
{
    if (line.empty() || line.front() == '#')
        return;
    int result;
    if (line == ":reload") {
        result = plugin.perl_reload();
    } else if (line.substr(0, 7) == ":debug " || line == ":debug") {
        const std::string level(line.size() > 7 ? line.substr(7) : std::string_view());
        result = plugin.debug_level(level.c_str());
    } else {
        const std::string action(line);
        result = plugin.perl_exec(action.c_str());
    }
    std::printf("%d\n", result);
    std::fflush(stdout);
}

constexpr tool_options::Option kOptions[] = {
    {"--plugin", "-p", true}, {"--compat"}, {"--script", "-s", true}, {"--logdir", "-l", true},
    {"--debug", "-d", true},  {"--help", "-h"},
};

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    for (const std::string &word : words) {
        if (word == "--help" || word == "-h") {
            Usage(stdout);
            return 0;
        }
    }
    tool_options::Parsed parsed;
    const std::string problem = tool_options::Parse(words, kOptions, tool_options::Repeats::kAllowed, &parsed);
    if (!problem.empty()) {
        std::fprintf(stderr, "tavik-run: %s\n", problem.c_str());
        Usage(stderr);
        return 2;
    }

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
            setenv("MOXEVT_LOGDIR", given.value.c_str(), 1);
        } else if (name == "--debug") {
            debug = given.value;
            with_debug = true;
        }
    }
    const std::vector<std::string> &actions = parsed.words;

    Plugin plugin;
    plugin.handle = dlopen(plugin_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin.handle) {
        std::fprintf(stderr, "tavik-run: cannot load %s: %s\n", plugin_path.c_str(), dlerror());
        return 1;
    }
    if (!Find(plugin.handle, "DebugLevel", plugin.debug_level) ||
        !Find(plugin.handle, "PerlExec", plugin.perl_exec) ||
        !Find(plugin.handle, "PerlReload", plugin.perl_reload))
        return 1;

    if (with_debug)
        plugin.debug_level(debug.c_str());

    if (!actions.empty()) {
        for (const std::string &action : actions)
            RunLine(plugin, action);
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            RunLine(plugin, line);
        }
    }
    return 0;
}
