// The plug-in, loaded through dlopen(RTLD_NOW | RTLD_LOCAL) in a process of
// its own, running the scripts of this folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <langinfo.h>
#include <locale.h>

#include "plugin_support.h"

using namespace tavik_test;

namespace {

// Paths of the Perl scripts the tests load through MOXOPRPERL, all under kScripts. Each test picks
// the one whose subs it calls.
const std::string kActions = kScripts + "/actions.pl";
const std::string kXs = kScripts + "/xs.pl";
const std::string kForkExit = kScripts + "/fork_exit.pl";
const std::string kDestroyExit = kScripts + "/destroy_exit.pl";
const std::string kFailing = kScripts + "/failing.pl";

// Both builds, for the tests that loop over them.
const std::vector<std::pair<const char *, bool>> kBuilds = {{kPlugin, false}, {kCompatPlugin, true}};

// The environment of a plug-in whose script writes marks into marks.
Env MarksEnv(const TempDir &dir, const std::string &script, const std::string &marks) {
    // Builds on PluginEnv and adds TAVIK_MARKS, the file a script appends its marks to. The fork,
    // destroy and failing-reload tests read that file back to count what ran in Perl.
    Env env = PluginEnv(dir.path(), script);
    env.emplace_back("TAVIK_MARKS", marks);
    return env;
}

// Splits on newlines through getline, so a trailing newline adds no empty last element, and sorts
// the lines. Sorting lets marks written in any order be compared: "end\ndestroy 9\n" becomes
// {"destroy 9", "end"}. An empty text gives an empty vector.
std::vector<std::string> SortedLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Gives the 1-based number of the first line of the file containing text, or 0 when none does. The
// counter is raised before the check, so a match on the first line gives 1.
int LineOf(const std::string &path, const std::string &text) {
    std::istringstream in(ReadFile(path));
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find(text) != std::string::npos) return number;
    }
    return 0;
}

// One expected log line, the lowest debug level that writes it, and whether
// only the current build writes it (the older build has no lines around the
// Perl call).
struct Line {
    // The lowest debug level that writes the line. ExpectedLog keeps a line when its level is at
    // most the level under test, so level-0 lines (reports) appear at every level.
    int level;
    std::string text;
    // Set for the lines around the Perl call. ExpectedLog drops them when checking the compat
    // build.
    bool current_only = false;
};
using Lines = std::vector<Line>;

// Takes a by value and appends b. This lets the case table chain pieces, as in NoArgs() +
// Result(0).
Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The level-2 line written when the parameter has no space after the function name.
Lines NoArgs() { return {{2, "\t\tNo arguments"}}; }
// The level-2 lines for a parameter split at its first space into a function name and the rest as
// argument.
Lines Args(const std::string &function, const std::string &argument) {
    return {{2, "\t\tFunction: " + function}, {2, "\t\tArgument: " + argument}};
}
// A name followed only by spaces: the name is logged, then "No arguments", as for "notify   " in
// the table.
Lines FunctionOnly(const std::string &function) { return {{2, "\t\tFunction: " + function}, {2, "\t\tNo arguments"}}; }
Lines StackReady() { return {{2, "\t\tStack ready ... calling perl sub", true}}; }
// The two stack lines (current build only, level 2) and then the level-1 count of returned values.
Lines Called() { return StackReady() + Lines{{2, "\t\tReturned from perl sub", true}, {1, "\t\t Returned: 1 values"}}; }
// Example: Result(113) is four lines. The stack-ready and returned lines are at level 2 and
// current only. "Returned: 1 values" and "Result: 113" are at level 1. So the compat build at
// level 1 expects just the last two.
Lines Result(int value) { return Called() + Lines{{1, "\t\t Result: " + std::to_string(value)}}; }
// A report ends in a newline, which leaves an empty line in the log.
Lines Reported(const std::string &message) { return {{0, message}, {0, ""}}; }
// The report of a die: "TAVIK_ERROR: %s\n" with $@, itself ending in a newline.
Lines Died(const std::string &message) { return {{0, message}, {0, ""}, {0, ""}}; }

// One row of the action table: the parameter given to PerlExec, what it returns, the log lines it
// adds and the console report.
struct ActionCase {
    // Passed unchanged to PerlExec; its size also appears as "len" in the Parm line.
    std::string parm;
    // The value PerlExec must return; -1 in every row that reports an error.
    int result;
    Lines lines;          // the lines after the "Parm" line
    std::string console;  // the event console's message, "" for none
};

// Builds the table at run time, because two messages depend on the script itself: its path and the
// line its sub stands on.
std::vector<ActionCase> ActionCases() {
    // The name Perl reports when the function name is empty, as for " notify", whose leading space
    // ends the name at once.
    const std::string undefined_main = "TAVIK_ERROR: Undefined subroutine &main:: called.";
    const std::string undefined_nosuch = "TAVIK_ERROR: Undefined subroutine &main::nosuch called.";
    const std::string undefined_tab = "TAVIK_ERROR: Undefined subroutine &main::notify\tx called.";
    // The expectation takes the line on which "sub boom_at" first appears in actions.pl as the
    // line of the die. Moving that die to another line of the script changes the message.
    const std::string died_at =
        "TAVIK_ERROR: boom at " + kActions + " line " + std::to_string(LineOf(kActions, "sub boom_at")) + ".";
    // 256-byte buffer: "TAVIK_ERROR: ", 241 bytes of the text, newline, NUL.
    const std::string cut = "TAVIK_ERROR: " + std::string(241, 'x');
    // An exit is trapped and reported with its status. Its rows have StackReady but no returned
    // line, and Reported's single empty line: this message carries no newline of its own, unlike
    // $@.
    const std::string quit = "TAVIK_ERROR: Perl sub quit called exit(3)";
    // The expectations show notify answering 100 plus the argument's byte length, and 0 with no
    // argument. "host1 is down" (13 bytes) gives 113, and "a b  " keeps its trailing spaces, 5
    // bytes, giving 105.
    return {
        {"notify host1 is down", 113, Args("notify", "host1 is down") + Result(113), ""},
        {"notify", 0, NoArgs() + Result(0), ""},
        {"notify   ", 0, FunctionOnly("notify") + Result(0), ""},
        {"notify  a b  ", 105, Args("notify", "a b  ") + Result(105), ""},
        // Only a space (code 32) ends the name: a tab is part of it.
        {"notify\tx", -1, NoArgs() + Called() + Died(undefined_tab), undefined_tab},
        {" notify", -1, Args("", "notify") + Called() + Died(undefined_main), undefined_main},
        {"nosuch", -1, NoArgs() + Called() + Died(undefined_nosuch), undefined_nosuch},
        {"half", 42, NoArgs() + Result(42), ""},
        {"nothing", 0, NoArgs() + Result(0), ""},
        {"word", 0, NoArgs() + Result(0), ""},
        {"negative", -5, NoArgs() + Result(-5), ""},
        {"huge", 2147483647, NoArgs() + Result(2147483647), ""},
        {"tiny", -2147483647 - 1, NoArgs() + Result(-2147483647 - 1), ""},
        {"boom", -1, NoArgs() + Called() + Died("TAVIK_ERROR: boom"), "TAVIK_ERROR: boom"},
        {"boom_at", -1, NoArgs() + Called() + Died(died_at), died_at},
        {"long_death", -1, NoArgs() + Called() + Reported(cut), cut},
        {"quit", -1, NoArgs() + StackReady() + Reported(quit), quit},
    };
}

// The log up to the end of the action's lines (what must be on disk when
// PerlExec returns); the unload then adds "Closing ...".
std::string ExpectedLog(const std::string &dir, const ActionCase &c, bool compat, int level) {
    // The set-up lines depend on the build. The DebugLevel line is written at every level, even 0.
    // Only above 0 come the stamp and the Parm line: "notify" at level 1 gives "Parm: notify (len:
    // 6)".
    std::string log = SetUpLines(dir, kActions, compat) + "DebugLevel set to " + std::to_string(level) + "\n";
    if (level > 0) log += "<time>\n\tParm: " + c.parm + " (len: " + std::to_string(c.parm.size()) + ")\n";
    // At level 0 only the reports pass this filter; the compat build also loses the stack lines.
    for (const Line &line : c.lines)
        if (line.level <= level && !(compat && line.current_only)) log += line.text + "\n";
    return log;
}

// One instantiation per build and per debug level 0 to 2.
struct TableParam {
    bool compat;
    int level;
};

// Lets gtest print a parameter as "compat build, level 2" in failure messages instead of raw
// bytes.
void PrintTo(const TableParam &param, std::ostream *os) {
    *os << (param.compat ? "compat" : "current") << " build, level " << param.level;
}

class ActionTable : public testing::TestWithParam<TableParam> {};

// Each case gets a fresh directory and child process, so the log, the console file and the
// plug-in's load state start new. Results of one case cannot leak into the next.
TEST_P(ActionTable, ResultLogAndConsole) {
    // GetParam gives the build and the level; the structured binding copies both.
    const auto [compat, level] = GetParam();
    for (const ActionCase &c : ActionCases()) {
        SCOPED_TRACE("PerlExec(\"" + c.parm + "\") at level " + std::to_string(level));
        TempDir dir;
        // The child writes the result, a newline and the log as read while the plug-in is still
        // loaded. The Plugin object ends with the lambda, and only the file read afterwards may
        // hold "Closing ...".
        const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [&](std::string &out) {
            Plugin plugin(compat ? kCompatPlugin : kPlugin);
            plugin.DebugLevel(std::to_string(level).c_str());
            out = std::to_string(plugin.Exec(c.parm.c_str())) + "\n";
            out += ReadFile(dir / "TAVIK.LOG");
        });
        ASSERT_EQ(child.status, 0);
        // The first line of the child's output is the result; everything after it is the log
        // snapshot.
        const std::size_t newline = child.out.find('\n');
        ASSERT_NE(newline, std::string::npos);
        EXPECT_EQ(child.out.substr(0, newline), std::to_string(c.result));
        const std::string expected = ExpectedLog(dir.path(), c, compat, level);
        // The expected text holds "<time>" where the log has a stamp, so the snapshot is
        // normalised the same way as the file.
        EXPECT_EQ(NormaliseStamps(child.out.substr(newline + 1)), expected) << "before unload";
        EXPECT_EQ(NormalisedLog(dir / "TAVIK.LOG"), expected + "Closing ...\n");
        // A report reaches the console as one line with the "testnode E tavik.dll " prefix; rows
        // without a console message expect no line at all.
        const std::vector<std::string> console = c.console.empty()
                                                     ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"testnode E tavik.dll " + c.console};
        EXPECT_EQ(ConsoleLines(dir.path()), console);
    }
}

// Six instantiations; the name generator gives names such as "CurrentLevel0" or "CompatLevel2".
INSTANTIATE_TEST_SUITE_P(Builds, ActionTable,
                         testing::Values(TableParam{false, 0}, TableParam{false, 1}, TableParam{false, 2},
                                         TableParam{true, 0}, TableParam{true, 1}, TableParam{true, 2}),
                         [](const testing::TestParamInfo<TableParam> &info) {
                             // Param names must be valid identifiers, hence the joined words with
                             // no spaces.
                             return std::string(info.param.compat ? "Compat" : "Current") + "Level" +
                                    std::to_string(info.param.level);
                         });

// Mixes dies and trapped exits with notify calls whose argument grows by one byte each time. Each
// notify then proves the interpreter still works after the failure before it: 101, 102, 103, 104.
TEST(PerlExec, NextCallWorksAfterDieAndExit) {
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [](std::string &out) {
        Plugin plugin;
        for (const char *parm : {"boom", "notify a", "quit", "notify ab", "core_quit", "quit_deep", "notify abc",
                                 "quit", "quit", "notify abcd"})
            out += std::to_string(plugin.Exec(parm)) + " ";
    });
    ASSERT_EQ(child.status, 0);
    // Six failures, each -1, between the four notify results. The console keeps the six reports in
    // call order, each exit with the status its sub passed.
    EXPECT_EQ(child.out, "-1 101 -1 102 -1 -1 103 -1 -1 104 ");
    EXPECT_EQ(ConsoleLines(dir.path()), (std::vector<std::string>{
                                            "testnode E tavik.dll TAVIK_ERROR: boom",
                                            "testnode E tavik.dll TAVIK_ERROR: Perl sub quit called exit(3)",
                                            "testnode E tavik.dll TAVIK_ERROR: Perl sub core_quit called exit(5)",
                                            "testnode E tavik.dll TAVIK_ERROR: Perl sub quit_deep called exit(4)",
                                            "testnode E tavik.dll TAVIK_ERROR: Perl sub quit called exit(3)",
                                            "testnode E tavik.dll TAVIK_ERROR: Perl sub quit called exit(3)",
                                        }));
}

// A null parameter behaves as an empty function name: -1 and the same undefined-subroutine report
// as for " notify".
TEST(PerlExec, NullParameterIsAnEmptyName) {
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [](std::string &out) {
        Plugin plugin;
        out = std::to_string(plugin.Exec(nullptr));
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "-1");
    EXPECT_EQ(ConsoleLines(dir.path()),
              std::vector<std::string>{"testnode E tavik.dll TAVIK_ERROR: Undefined subroutine &main:: called."});
}

// The tests of the suite Threads also run in a ThreadSanitizer build
// (scripts/test.sh): a race in the plug-in halts their child process.
TEST(Threads, EightRunActionsOneAtATime) {
    // Eight threads share one plug-in, 100 calls each. The calls must be serialised, since each
    // one needs the whole interpreter.
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [](std::string &out) {
        Plugin plugin;
        // Counts calls whose result is not twice their n, across all threads; atomic because every
        // thread may raise it.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&plugin, &wrong, t] {
                for (int i = 0; i < 100; ++i) {
                    // n is distinct across all 800 calls (t times 1000 plus i, at most 7099). A
                    // result handed to the wrong thread would therefore show up as wrong.
                    const int n = t * 1000 + i;
                    if (plugin.Exec(("twice " + std::to_string(n)).c_str()) != 2 * n) ++wrong;
                }
            });
        }
        for (std::thread &thread : threads) thread.join();
        out = std::to_string(wrong.load());
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "0");
    // No call may report anything, so the console file stays empty.
    EXPECT_EQ(ReadFile(dir / "console.log"), "");
}

// Every numeric result is held to the 32-bit range, whatever Perl holds it
// in (float, unsigned integer, text); a NaN gives 0 and a log line.
TEST(PerlExec, ResultsHeldToTheIntRange) {
    // Each name is an actions.pl sub; beside it is the value PerlExec must give. Values above or
    // below the 32-bit range pin to its ends, infinities included; NaN, whether a number or text,
    // gives 0. minus_half expects 0, not -1.
    const std::vector<std::pair<const char *, int>> cases = {
        {"huge", 2147483647},
        {"tiny", -2147483647 - 1},
        {"float_big", 2147483647},
        {"float_huge", 2147483647},
        {"infinite", 2147483647},
        {"minus_inf", -2147483647 - 1},
        {"uv_max", 2147483647},
        {"uv_max_text", 2147483647},
        {"int_max_plus", 2147483647},
        {"int_min_less", -2147483647 - 1},
        {"float_top", 2147483647},
        {"float_bottom", -2147483647 - 1},
        {"minus_half", 0},
        {"half", 42},
        {"negative", -5},
        {"not_a_number", 0},
        {"nan_text", 0},
    };
    for (const auto &[plugin_path, compat] : kBuilds) {
        SCOPED_TRACE(plugin_path);
        TempDir dir;
        const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [&](std::string &out) {
            Plugin plugin(plugin_path);
            // Runs at the default level. The two NaN lines appear in the expected log before
            // "DebugLevel set to 1", so they are written at that level too.
            for (const auto &[name, expected] : cases)
                out += std::string(name) + "=" + std::to_string(plugin.Exec(name)) + " ";
            // One more call at level 1 shows where the NaN line falls: after the returned count
            // and before the result.
            plugin.DebugLevel("1");
            plugin.Exec("not_a_number");
        });
        ASSERT_EQ(child.status, 0);
        std::string expected;
        for (const auto &[name, result] : cases) expected += std::string(name) + "=" + std::to_string(result) + " ";
        EXPECT_EQ(child.out, expected);
        EXPECT_EQ(ReadFile(dir / "console.log"), "");
        const std::string log = NormalisedLog(dir / "TAVIK.LOG");
        // The set-up lines, the two NaN lines from the default-level loop, then the level-1 block
        // of the last call and the unload's line.
        EXPECT_EQ(log, SetUpLines(dir.path(), kActions, compat) +
                           "\t\tPerl sub not_a_number returned NaN, taken as 0\n"
                           "\t\tPerl sub nan_text returned NaN, taken as 0\n"
                           "DebugLevel set to 1\n"
                           "<time>\n\tParm: not_a_number (len: 12)\n"
                           "\t\t Returned: 1 values\n"
                           "\t\tPerl sub not_a_number returned NaN, taken as 0\n"
                           "\t\t Result: 0\n"
                           "Closing ...\n");
    }
}

// Subs using compiled Perl modules must work although the plug-in is loaded with RTLD_LOCAL.
// "xs_late" covers a module loaded during an action rather than at load time.
TEST(PerlExec, CompiledModulesLoadUnderLocalLoading) {
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), kXs), [](std::string &out) {
        Plugin plugin;
        out = std::to_string(plugin.Exec("xs")) + " " + std::to_string(plugin.Exec("xs_late abc"));
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "7 32");
    EXPECT_EQ(ReadFile(dir / "console.log"), "");
}

// What loading makes of a script, and what an action then gives.
struct LoadCase {
    // Label for SCOPED_TRACE.
    const char *name;
    std::string script;  // text of the script; nullptr-like "" means no file
    std::string report;  // the load's report, "" for none
    int action_result;   // PerlExec("ok")
};

// Each case writes a script (or none), loads the plug-in and calls ok. exit 0 at top level counts
// as a successful run, exit 3 as a failed one. An exit inside BEGIN counts as a parse failure.
TEST(Load, ScriptOutcomes) {
    const std::string unavailable = "TAVIK_ERROR: Perl environment not available, skipping ...";
    const std::vector<LoadCase> cases = {
        {"runs", "sub ok { 1 }", "", 1},
        {"missing file", "", "TAVIK_ERROR: Failed to parse Perl script", -1},
        {"syntax error", "sub ok { 1 ", "TAVIK_ERROR: Failed to parse Perl script", -1},
        {"missing module", "use No::Such::Module; sub ok { 1 }", "TAVIK_ERROR: Failed to parse Perl script", -1},
        {"exit at compile time", "BEGIN { exit 2 } sub ok { 1 }", "TAVIK_ERROR: Failed to parse Perl script", -1},
        {"die at top level", "sub ok { 1 } die qq{no\\n};", "TAVIK_ERROR: Failed to run Perl script", -1},
        {"exit 3 at top level", "sub ok { 1 } exit 3;", "TAVIK_ERROR: Failed to run Perl script", -1},
        {"exit 0 at top level", "sub ok { 1 } exit 0;", "", 1},
        {"assigns $0", "$0 = 'renamed beyond the length of the original'; sub ok { 1 }", "", 1},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string script = dir / "script.pl";
        // An empty script text means no file is written at all, which is the "missing file" case.
        if (!c.script.empty()) WriteFile(script, c.script + "\n");
        const ChildResult child = RunChild(PluginEnv(dir.path(), script), [](std::string &out) {
            Plugin plugin;
            out = std::to_string(plugin.Exec("ok"));
        });
        ASSERT_EQ(child.status, 0);
        EXPECT_EQ(child.out, std::to_string(c.action_result));
        std::vector<std::string> console;
        // A failed load gives its own report. Then the "ok" action, meeting no interpreter, gives
        // the unavailable report and returns -1.
        if (!c.report.empty()) console = {"testnode E tavik.dll " + c.report, "testnode E tavik.dll " + unavailable};
        EXPECT_EQ(ConsoleLines(dir.path()), console);
        if (!c.report.empty()) {
            const std::string log = ReadFile(dir / "TAVIK.LOG");
            // The report must stand on a line of its own in the log. No "ran successfully" may
            // follow, since the run step never ended well.
            EXPECT_NE(log.find("\n" + c.report + "\n"), std::string::npos) << log;
            EXPECT_EQ(log.find("ran successfully"), std::string::npos) << log;
        }
    }
}

// With MOXOPRPERL absent from the environment, loading alone (no action) logs the default script
// path and still builds the interpreter.
TEST(Load, MoxoprperlUnsetDefaultsToTmpTestPl) {
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), std::nullopt), [](std::string &) { Plugin plugin; });
    ASSERT_EQ(child.status, 0);
    const std::string log = ReadFile(dir / "TAVIK.LOG");
    // rfind with position 0 only matches at the start, so this checks that the log begins with
    // these lines.
    EXPECT_EQ(log.rfind("Initialising logfile: " + dir.path() +
                            "/TAVIK.LOG\n"
                            "MOXOPRPERL not set\n"
                            " -> defaulting to /tmp/TEST.PL\n"
                            "Perl environment succesfully initialized\n",
                        0),
              0u)
        << log;
}

// Both builds truncate a log left from earlier at load, and write "Closing ..." as the last line.
// Level 3 also shows the detach line, which the table's levels 0 to 2 never expect.
TEST(Load, LogTruncatedAtLoadAndClosingLast) {
    for (const char *plugin_path : {kPlugin, kCompatPlugin}) {
        SCOPED_TRACE(plugin_path);
        TempDir dir;
        WriteFile(dir / "TAVIK.LOG", "left over from an earlier run\n");
        const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [&](std::string &) {
            Plugin plugin(plugin_path);
            plugin.DebugLevel("3");
            plugin.Exec("notify");
        });
        ASSERT_EQ(child.status, 0);
        const std::string log = NormalisedLog(dir / "TAVIK.LOG");
        EXPECT_EQ(log.rfind("Initialising logfile: " + dir.path() + "/TAVIK.LOG\n", 0), 0u) << log;
        EXPECT_EQ(log.find("left over"), std::string::npos);
        // The notify call's last line, the stamp and detach line written at unload, then the
        // closing line.
        const std::string tail = "\t\t Result: 0\n<time>\n\tDll entry, Proces Detach\nClosing ...\n";
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    }
}

// DebugLevel parses its text as a leading integer. "abc" gives 0, " 7x" gives 7, "99999999999" is
// held to 2147483647 and null gives 0. Each call returns 0. At level -1 the die report is still
// written, but no Parm line is.
TEST(DebugLevel, TextsAndGates) {
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [](std::string &out) {
        Plugin plugin;
        for (const char *level : {"2", "abc", "-1", " 7x", "99999999999"})
            out += std::to_string(plugin.DebugLevel(level)) + " ";
        out += std::to_string(plugin.DebugLevel(nullptr)) + " ";
        plugin.DebugLevel("-1");
        out += std::to_string(plugin.Exec("boom"));
    });
    ASSERT_EQ(child.status, 0);
    // Six DebugLevel results of 0, then boom's -1.
    EXPECT_EQ(child.out, "0 0 0 0 0 0 -1");
    EXPECT_EQ(ReadFile(dir / "TAVIK.LOG"), SetUpLines(dir.path(), kActions) +
                                               "DebugLevel set to 2\n"
                                               "DebugLevel set to 0\n"
                                               "DebugLevel set to -1\n"
                                               "DebugLevel set to 7\n"
                                               "DebugLevel set to 2147483647\n"
                                               "DebugLevel set to 0\n"
                                               "DebugLevel set to -1\n"
                                               "TAVIK_ERROR: boom\n\n\n"
                                               "Closing ...\n");
}

// A directory named TAVIK.LOG keeps the log from opening. Actions still give their results, reload
// still succeeds (1) and reports still reach the console.
TEST(Log, UnopenableLogLeavesThePluginWorking) {
    TempDir dir;
    std::filesystem::create_directory(dir / "TAVIK.LOG");  // a folder where the file should be
    const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [](std::string &out) {
        Plugin plugin;
        plugin.DebugLevel("2");
        out = std::to_string(plugin.Exec("notify abc")) + " " + std::to_string(plugin.Exec("boom")) + " " +
              std::to_string(plugin.Reload()) + " " + std::to_string(plugin.Exec("notify ab"));
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "103 -1 1 102");
    EXPECT_EQ(ConsoleLines(dir.path()), std::vector<std::string>{"testnode E tavik.dll TAVIK_ERROR: boom"});
}

// The plug-in's log path fits 260 bytes including its terminator. This directory stays below 260
// while the directory plus "/TAVIK.LOG" passes 259. The plug-in must then write no log rather than
// one under a cut name.
TEST(Log, DirectoryTooLongForThePathBuffer) {
    TempDir base;
    // A real directory whose name leaves no room for "/TAVIK.LOG" in 260 bytes.
    std::string dir = base.path();
    while (dir.size() < 252) dir += "/" + std::string(std::min<std::size_t>(60, 251 - dir.size()), 'd');
    std::filesystem::create_directories(dir);
    // Catches a base path already too long for the loop to shape.
    ASSERT_LT(dir.size(), 260u);
    ASSERT_GT(dir.size() + std::strlen("/TAVIK.LOG"), 259u);

    const ChildResult child = RunChild(PluginEnv(dir, kActions), [](std::string &out) {
        Plugin plugin;
        out = std::to_string(plugin.Exec("notify abc")) + " " + std::to_string(plugin.Exec("boom"));
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "103 -1");
    // Lists the directory after the child ends; only the console file may be there.
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"console.log"});  // no log under a cut name
}

// The first load fails on a broken script. Each reload then reads the script, and later the
// variable, again. The current build's reload gives 1 on success and 0 on failure, and an action
// on a failed interpreter gives -1.
TEST(Reload, FixedScriptAndBrokenScript) {
    TempDir dir;
    const std::string script = dir / "script.pl";
    const std::string other = dir / "other.pl";
    WriteFile(script, "sub ok { 1 ");  // broken at load
    WriteFile(other, "sub ok { 3 }\n");
    const ChildResult child = RunChild(PluginEnv(dir.path(), script), [&](std::string &out) {
        Plugin plugin;
        out += std::to_string(plugin.Exec("ok")) + " ";
        WriteFile(script, "sub ok { 2 }\n");
        out += std::to_string(plugin.Reload()) + " ";
        out += std::to_string(plugin.Exec("ok")) + " ";
        WriteFile(script, "sub ok { ");
        out += std::to_string(plugin.Reload()) + " ";
        out += std::to_string(plugin.Exec("ok")) + " ";
        setenv("MOXOPRPERL", other.c_str(), 1);  // read again by each reload
        out += std::to_string(plugin.Reload()) + " ";
        out += std::to_string(plugin.Exec("ok"));
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "-1 1 2 0 -1 1 3");
    // The log block of a reload that succeeds, naming the script it loaded. Finding it once is
    // enough, since the later reload of other.pl writes a block naming that file.
    const std::string reload_ok =
        "Terminating old Perl environment\n"
        "Initializing new Perl environment\n"
        "MOXOPRPERL set to : " +
        script +
        "\n"
        "Perl environment succesfully initialized\n"
        "\tPerl script succesfully parsed\n"
        "\tPerl script ran successfully\n";
    const std::string log = ReadFile(dir / "TAVIK.LOG");
    EXPECT_NE(log.find(reload_ok), std::string::npos) << log;
    const std::vector<std::string> console = ConsoleLines(dir.path());
    // Two pairs: each failed parse (the load, then the second reload) and the unavailable report
    // of the action that follows it.
    EXPECT_EQ(console, (std::vector<std::string>{
                           "testnode E tavik.dll TAVIK_ERROR: Failed to parse Perl script",
                           "testnode E tavik.dll TAVIK_ERROR: Perl environment not available, skipping ...",
                           "testnode E tavik.dll TAVIK_ERROR: Failed to parse Perl script",
                           "testnode E tavik.dll TAVIK_ERROR: Perl environment not available, skipping ...",
                       }));
}

// Unload and load again, reload, in one process: no crash, compiled
// modules still load, and (under the sanitizer) no interpreter leaks.
TEST(Lifecycle, UnloadLoadAndReloadInOneProcess) {
    // Three load, reload and unload rounds in one process, the middle one with the compat build. A
    // leak found at exit makes the child end with 97.
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), kXs), [](std::string &out) {
        for (int round = 0; round < 3; ++round) {
            Plugin plugin(round == 1 ? kCompatPlugin : kPlugin);
            out += std::to_string(plugin.Exec("xs")) + " ";
            plugin.Reload();
            out += std::to_string(plugin.Exec("xs_late x")) + " ";
        }
    });
    ASSERT_EQ(child.status, 0) << "97: leaks found";
    EXPECT_EQ(child.out, "7 32 7 32 7 32 ");
}

// The host's locale, global or the thread's own object, is as it was after
// the interpreter is built, reloaded and destroyed (and its object intact).
TEST(Lifecycle, HostLocaleKept) {
    // Runs once with the global locale and once with a thread-local locale object. Perl is built
    // with LC_ALL=C.UTF-8 in its environment, and set_locale changes the locale from Perl. The
    // host's setting must survive both.
    for (const bool own_object : {false, true}) {
        SCOPED_TRACE(own_object ? "thread's own locale object" : "global locale");
        TempDir dir;
        Env env = PluginEnv(dir.path(), kActions);
        env.emplace_back("LC_ALL", "C.UTF-8");  // what Perl would take from the environment
        const ChildResult child = RunChild(env, [own_object](std::string &out) {
            // The host's own choice, which differs from the environment's C.UTF-8.
            setlocale(LC_ALL, "C");
            const locale_t host =
                own_object ? newlocale(LC_ALL_MASK, "POSIX", static_cast<locale_t>(nullptr)) : LC_GLOBAL_LOCALE;
            uselocale(host);
            auto host_locale = [host] {
                // uselocale with a null argument only queries the thread's locale; "/same" means
                // the host's object is still current.
                const bool same = uselocale(static_cast<locale_t>(nullptr)) == host;
                std::string text = std::string(setlocale(LC_ALL, nullptr)) + (same ? "/same" : "/changed");
                // For the object case, also reads its codeset through the object, to show the
                // object itself was not altered.
                if (host != LC_GLOBAL_LOCALE) text += std::string("/") + nl_langinfo_l(CODESET, host);
                return text + " ";
            };
            {
                Plugin plugin;
                out += host_locale();
                // number_text is called before and after set_locale, and both calls must still
                // give 1.
                out += std::to_string(plugin.Exec("number_text")) + " ";
                out += std::to_string(plugin.Exec("set_locale")) + " ";
                out += host_locale();
                out += std::to_string(plugin.Exec("number_text")) + " ";
                plugin.Reload();
                out += host_locale();
            }
            // Outside the block the plug-in is unloaded, so this checks the locale after the
            // interpreter is destroyed.
            out += host_locale();
            // Switches back to the global locale before freeing the object, since freeing the
            // locale a thread is using is undefined.
            uselocale(LC_GLOBAL_LOCALE);
            if (host != LC_GLOBAL_LOCALE) freelocale(host);
        });
        ASSERT_EQ(child.status, 0);
        const std::string host = own_object ? "C/same/ANSI_X3.4-1968 " : "C/same ";
        EXPECT_EQ(child.out, host + "1 1 " + host + "1 " + host + host);
    }
}

// ---- Hostile scripts ------------------------------------------------------------

// A script forks and its child calls exit: the child ends there, as a Perl
// program would (its output flushed, its END block run), and never returns
// into the engine; the parent goes on as before.  The same holds for a
// process the engine forked itself.
TEST(Fork, ExitInAChildEndsTheChild) {
    // Both builds, with the forked child exiting 0 and 5. The parent's first result is the child's
    // status, which shows it came from that child's exit.
    for (const auto &[plugin_path, compat] : kBuilds) {
        for (const char *status : {"0", "5"}) {
            SCOPED_TRACE(std::string(plugin_path) + ", exit " + status);
            TempDir dir;
            const std::string marks = dir / "child";
            const ChildResult child = RunChild(MarksEnv(dir, kForkExit, marks), [&](std::string &out) {
                Plugin plugin(plugin_path);
                // Were the child to come back, it would run the actions below
                // and write its own copy of out.
                out += std::to_string(plugin.Exec(("fork_exit " + std::string(status)).c_str())) + " ";
                // The parent carries on after the fork: ok gives 7, and quit in the plug-in's own
                // process is trapped and gives -1.
                out += std::to_string(plugin.Exec("ok")) + " ";
                out += std::to_string(plugin.Exec("quit")) + " ";  // the plug-in's own process: trapped

                // Flushes stdio buffers so the forked child does not write a second copy of
                // pending output.
                std::fflush(nullptr);
                const pid_t pid = fork();  // the engine forks; its child's exit ends it
                // The trapped quit in a forked process ends it with Perl's status 3, so _exit is
                // never reached. Had Exec returned -1, the status would be 99.
                if (pid == 0) _exit(100 + plugin.Exec("quit"));
                int wait_status = 0;
                waitpid(pid, &wait_status, 0);
                // -1 if the child did not end through exit, for instance on a signal.
                out += std::to_string(WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1);
            });
            ASSERT_EQ(child.status, 0);
            EXPECT_EQ(child.out, std::string(status) + " 7 -1 3");
            // Exactly one "child" and one "end" mark: the forked child ran its END block once.
            EXPECT_EQ(ReadFile(marks), "child\nend\n");
            EXPECT_EQ(ConsoleLines(dir.path()),
                      std::vector<std::string>{"testnode E tavik.dll TAVIK_ERROR: Perl sub quit called exit(3)"});
            const std::string log = ReadFile(dir / "TAVIK.LOG");
            // The forked child's exit is never reported in the log.
            EXPECT_EQ(log.find("fork_exit called exit"), std::string::npos) << log;
        }
    }
}

// An exit in an END block or a DESTROY method, while the interpreter is
// destroyed by a reload or by the unload, is trapped and reported: every END
// block and every DESTROY still runs once, the interpreter is released, the
// engine goes on (no deadlock on the plug-in lock) and the unload ends with
// "Closing ...".
TEST(Destroy, ExitInEndAndDestroyAtReloadAndUnload) {
    // Already in sorted order, as SortedLines returns it: three DESTROY marks and two from END
    // blocks, one of them exiting.
    const std::vector<std::string> one_destruction = {
        "destroy 7", "destroy 8", "destroy 9", "end", "end, then exit",
    };
    std::vector<std::string> reports;
    // Four reports per destruction, one for the END block's exit and one for each DESTROY's.
    for (const char *report :
         {"END block called exit(6)", "DESTROY called exit(7)", "DESTROY called exit(8)", "DESTROY called exit(9)"})
        reports.push_back(std::string("testnode E tavik.dll TAVIK_ERROR: Perl ") + report);
    for (const auto &[plugin_path, compat] : kBuilds) {
        SCOPED_TRACE(plugin_path);
        TempDir dir;
        const std::string marks = dir / "marks";
        const ChildResult child = RunChild(MarksEnv(dir, kDestroyExit, marks), [&](std::string &out) {
            Plugin plugin(plugin_path);
            out += std::to_string(plugin.Exec("ok")) + " ";
            // Both builds reload successfully here: the current build returns 1, the compat build
            // 0, as in the reload tests above.
            out += std::to_string(plugin.Reload()) + " ";
            // Sorted because the order of the DESTROY marks is not checked, only that each one ran
            // once.
            const std::vector<std::string> after_reload = SortedLines(ReadFile(marks));
            out += after_reload == one_destruction ? "destroyed " : "marks wrong ";
            out += std::to_string(plugin.Exec("ok"));
        });
        ASSERT_EQ(child.status, 0) << "97: leaks found, 142: hung";
        EXPECT_EQ(child.out, compat ? "9 0 destroyed 9" : "9 1 destroyed 9");
        // The reload's destruction and the unload's, each writing the same five marks.
        std::vector<std::string> twice = one_destruction;
        twice.insert(twice.end(), one_destruction.begin(), one_destruction.end());
        std::sort(twice.begin(), twice.end());
        EXPECT_EQ(SortedLines(ReadFile(marks)), twice);

        // Each destruction: the END block's exit first, then the DESTROYs'.
        std::vector<std::string> sorted_reports = reports;
        std::sort(sorted_reports.begin(), sorted_reports.end());
        const std::vector<std::string> console = ConsoleLines(dir.path());
        // Eight reports: four per destruction. Each half must start with the END block's report
        // and hold the other three in any order.
        ASSERT_EQ(console.size(), 2 * reports.size());
        for (std::size_t half = 0; half < 2; ++half) {
            const auto begin = console.begin() + static_cast<std::ptrdiff_t>(half * reports.size());
            std::vector<std::string> part(begin, begin + static_cast<std::ptrdiff_t>(reports.size()));
            EXPECT_EQ(part.front(), reports.front());
            std::sort(part.begin(), part.end());
            EXPECT_EQ(part, sorted_reports);
        }
        const std::string log = ReadFile(dir / "TAVIK.LOG");
        // "Closing ...\n" is 12 bytes; the guard keeps substr in range on a short log.
        ASSERT_GE(log.size(), 12u);
        EXPECT_EQ(log.substr(log.size() - 12), "Closing ...\n");
    }
}

// Destruction comes to an end when its Perl code keeps calling exit, and an
// exit that Perl's own clean-up runs into late (an I/O layer popped) is
// trapped too: the engine goes on, the interpreter is then left allocated.
TEST(Destroy, EndlessAndLateExits) {
    // A script, the reports one reload gives, and whether the child checks for leaks. It is off
    // for the layer case, where the interpreter is left allocated.
    struct Case {
        std::string script;
        std::vector<std::string> reload_reports;  // what a reload reports
        LeakCheck leak_check;
    };
    const std::string prefix = "testnode E tavik.dll TAVIK_ERROR: Perl ";
    // destroy_forever keeps exiting and destruction stops after 20 reports. layer_exit gives one
    // DESTROY report and one for an exit during teardown.
    const std::vector<Case> cases = {
        {kScripts + "/destroy_forever.pl", std::vector<std::string>(20, prefix + "DESTROY called exit(3)"),
         LeakCheck::kOn},
        {kScripts + "/layer_exit.pl",
         {prefix + "DESTROY called exit(4)", prefix + "called exit(4) while its interpreter was destroyed"},
         LeakCheck::kOff},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        const ChildResult child = RunChild(
            PluginEnv(dir.path(), c.script),
            [&](std::string &out) {
                Plugin plugin;
                out += std::to_string(plugin.Reload()) + " ";
                out += std::to_string(plugin.Exec("ok")) + " ";
                // Counted inside the child right after the reload, before the unload adds the same
                // reports a second time.
                out += std::to_string(ConsoleLines(dir.path()).size());
            },
            c.leak_check);
        ASSERT_EQ(child.status, 0) << "97: leaks found, 142: hung";
        EXPECT_EQ(child.out, "1 1 " + std::to_string(c.reload_reports.size()));
        std::vector<std::string> both = c.reload_reports;
        both.insert(both.end(), c.reload_reports.begin(), c.reload_reports.end());  // the unload's
        EXPECT_EQ(ConsoleLines(dir.path()), both);
        const std::string log = ReadFile(dir / "TAVIK.LOG");
        ASSERT_GE(log.size(), 12u);
        EXPECT_EQ(log.substr(log.size() - 12), "Closing ...\n");
    }
}

// PerlReload in one thread while another runs actions: the plug-in lock
// keeps them apart, so every action runs on a whole interpreter, old or new.
TEST(Threads, ReloadWhileAnotherRunsActions) {
    // A runner thread calls twice while the main thread reloads 30 times. Each reload must succeed
    // (1 current, 0 compat) and each result must be exact.
    for (const auto &[plugin_path, compat] : kBuilds) {
        SCOPED_TRACE(plugin_path);
        TempDir dir;
        const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [&](std::string &out) {
            Plugin plugin(plugin_path);
            std::atomic<bool> done{false};
            std::atomic<int> actions{0};
            std::atomic<int> wrong{0};
            std::thread runner([&] {
                // Stops only after the reloads end and at least 50 actions ran, so the two threads
                // overlap even when the reloads finish early.
                for (int n = 0; !done.load() || actions.load() < 50; ++n) {
                    if (plugin.Exec(("twice " + std::to_string(n)).c_str()) != 2 * n) ++wrong;
                    ++actions;
                }
            });
            int failed_reloads = 0;
            for (int i = 0; i < 30; ++i)
                if (plugin.Reload() != (compat ? 0 : 1)) ++failed_reloads;
            done = true;
            runner.join();
            out = std::to_string(failed_reloads) + " " + std::to_string(wrong.load());
        });
        EXPECT_EQ(child.status, 0) << "a crash without the lock: 139";
        EXPECT_EQ(child.out, "0 0");  // failed reloads, wrong results
        EXPECT_EQ(ConsoleLines(dir.path()).size(), 0u);
    }
}

// ---- The older build's differences -------------------------------------------

TEST(Compat, SetUpLinesAndNoStackLines) {
    // The compat build's set-up lines are indented and worded differently, and it writes no stack
    // lines. The rest matches the table row for "notify abc" at level 2.
    TempDir dir;
    const ChildResult child = RunChild(PluginEnv(dir.path(), kActions), [](std::string &out) {
        Plugin plugin(kCompatPlugin);
        plugin.DebugLevel("2");
        out = std::to_string(plugin.Exec("notify abc"));
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "103");
    EXPECT_EQ(NormalisedLog(dir / "TAVIK.LOG"), "Initialising logfile: " + dir.path() +
                                                    "/TAVIK.LOG\n"
                                                    "\t\tMOXOPRPERL set to : " +
                                                    kActions +
                                                    "\n"
                                                    "\tPerl environment succesfully initialized\n"
                                                    "\tPerl script succesfully parsed\n"
                                                    "\tPerl script ran successfully\n"
                                                    "DebugLevel set to 2\n"
                                                    "<time>\n"
                                                    "\tParm: notify abc (len: 10)\n"
                                                    "\t\tFunction: notify\n"
                                                    "\t\tArgument: abc\n"
                                                    "\t\t Returned: 1 values\n"
                                                    "\t\t Result: 103\n"
                                                    "Closing ...\n");
}

// With MOXOPRPERL unset at load, the compat build reloads from the variable set afterwards. Its
// reload returns 0 when the interpreter is available and 1 when not. An action on an unavailable
// interpreter returns 1 where the current build returns -1.
TEST(Compat, UnsetScriptUnavailableAndInvertedReload) {
    TempDir dir;
    const std::string script = dir / "script.pl";
    const ChildResult child = RunChild(PluginEnv(dir.path(), std::nullopt), [&](std::string &out) {
        WriteFile(script, "sub ok { 5 }\n");
        Plugin plugin(kCompatPlugin);  // /tmp/TEST.PL is not ours: it may or may not run
        // Set after loading, so only the reloads read it.
        setenv("MOXOPRPERL", script.c_str(), 1);
        out += std::to_string(plugin.Reload()) + " ";  // available: 0
        out += std::to_string(plugin.Exec("ok")) + " ";
        WriteFile(script, "sub ok { ");
        out += std::to_string(plugin.Reload()) + " ";  // not available: 1
        plugin.DebugLevel("1");
        out += std::to_string(plugin.Exec("ok"));  // unavailable: 1
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "0 5 1 1");
    const std::string log = NormalisedLog(dir / "TAVIK.LOG");
    EXPECT_EQ(log.rfind("Initialising logfile: " + dir.path() +
                            "/TAVIK.LOG\n"
                            "\t\tMOXOPRPERL not set\n"
                            "\t\t.. defaulting to /tmp/TEST.PL\n"
                            "\tPerl environment succesfully initialized\n",
                        0),
              0u)
        << log;
    // The compat build writes no reload banner lines.
    EXPECT_EQ(log.find("Terminating old Perl environment"), std::string::npos);
    EXPECT_EQ(log.find("Initializing new Perl environment"), std::string::npos);
    const std::string tail =
        "DebugLevel set to 1\n"
        "<time>\n"
        "\tParm: ok (len: 2)\n"
        "\tPerl environment not available, skipping ...\n"
        "TAVIK_ERROR: Perl environment not available\n"
        "Closing ...\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    const std::vector<std::string> console = ConsoleLines(dir.path());
    // The last report is the action's, worded without the ", skipping ..." the current build uses.
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "testnode E tavik.dll TAVIK_ERROR: Perl environment not available");
}

// A reload destroys a failed interpreter in the current build (its END block
// runs then).  The older one keeps it, but only until the next failed reload
// releases it: at most one kept interpreter besides the current one, however
// many reloads fail.  Unloading destroys them all.
TEST(Compat, ReloadKeepsOneFailedInterpreter) {
    // Each interpreter built from failing.pl writes an "end" mark when destroyed. The current
    // build destroys the failed one at once: 1 to 5 marks after reloads 1 to 5. The compat build
    // keeps one, so its count lags by one. Unloading brings both to six.
    for (const auto &[plugin_path, compat] : kBuilds) {
        SCOPED_TRACE(plugin_path);
        TempDir dir;
        const std::string marks = dir / "ends";
        const ChildResult child = RunChild(MarksEnv(dir, kFailing, marks), [&](std::string &out) {
            Plugin plugin(plugin_path);
            for (int reload = 1; reload <= 5; ++reload) {
                const int result = plugin.Reload();
                const std::string ends = ReadFile(marks);
                // Counts newlines, one per destroyed interpreter, in the marks file.
                out += std::to_string(result) + ":" + std::to_string(std::count(ends.begin(), ends.end(), '\n')) + " ";
            }
        });
        ASSERT_EQ(child.status, 0) << "97: leaks found";
        // After each reload: its result and the number of interpreters destroyed.
        EXPECT_EQ(child.out, compat ? "1:0 1:1 1:2 1:3 1:4 " : "0:1 0:2 0:3 0:4 0:5 ");
        EXPECT_EQ(ReadFile(marks), "end\nend\nend\nend\nend\nend\n");  // all six destroyed by the unload
    }
}

// Lists the defined dynamic symbols of each build through nm -D. The third field of each line is
// the name.
TEST(Exports, ExactlyTheThreeFunctions) {
    for (const char *path : {kPlugin, kCompatPlugin}) {
        SCOPED_TRACE(path);
        // The deleter closes the pipe on every way out of the scope, the early return of a failed
        // ASSERT included.
        std::unique_ptr<FILE, int (*)(FILE *)> nm(popen(("nm -D --defined-only " + std::string(path)).c_str(), "r"),
                                                  pclose);
        ASSERT_TRUE(nm);
        std::vector<std::string> names;
        char line[512];
        while (std::fgets(line, sizeof line, nm.get())) {
            std::istringstream fields(line);
            std::string address, type, name;
            fields >> address >> type >> name;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        // Sorted so the comparison does not depend on nm's output order.
        EXPECT_EQ(names, (std::vector<std::string>{"DebugLevel", "PerlExec", "PerlReload"}));
    }
}

}  // namespace
