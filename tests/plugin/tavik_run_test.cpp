// tavik-run: the administrators' way to try a script as the engine runs it.
#include <gtest/gtest.h>

#include <memory>

#include "plugin_support.h"

using namespace tavik_test;

namespace {

const std::string kActions = kScripts + "/actions.pl";

struct RunOutcome {
    int status;
    std::string out;
    std::string err;
};

// Under AddressSanitizer the program's exit-time leak check is left out:
// the sanitizer runtime of this toolchain misreads the dynamic TLS block of
// the dlopen'ed libperl and its tracer crashes ("DTLS ... Tracer caught
// signal 11").  The plug-in's own leak checks run in tavik_test.
#if defined(__SANITIZE_ADDRESS__)
const std::string kToolEnv = "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" ";
#else
const std::string kToolEnv;
#endif

// Runs tavik-run with the arguments (a shell word list) and standard input.
RunOutcome TavikRun(const TempDir &dir, const std::string &args, const std::string &input = "") {
    WriteFile(dir / "stdin", input);
    const std::string command = kToolEnv + "env -u MOXOPRPERL COMPUTERNAME=testnode MOXEVT_LOGDIR='" + dir.path() +
                                "' '" + TAVIK_RUN + "' " + args + " < '" + dir / "stdin" + "' 2>'" + dir / "stderr" +
                                "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    RunOutcome run{-1, "", ""};
    if (!pipe) return run;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) run.out.append(buf, n);
    const int status = pclose(pipe.release());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(dir / "stderr");
    return run;
}

TEST(TavikRun, ActionsFromArguments) {
    TempDir dir;
    const std::string script = "--plugin '" + std::string(kPlugin) + "' --script '" + kActions + "'";
    const RunOutcome run =
        TavikRun(dir, script + " --keep-going --debug 1 'notify host1 is down' boom ':debug 0' half");
    EXPECT_EQ(run.status, 1);  // boom died
    EXPECT_EQ(run.out, "113\n-1\n0\n42\n");
    EXPECT_EQ(run.err, "TAVIK_ERROR: boom\n");
    const std::string log = ReadFile(dir / "TAVIK.LOG");
    EXPECT_EQ(log.rfind(SetUpLines(dir.path(), kActions) + "DebugLevel set to 1\n", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 12), "Closing ...\n");

    // Without --keep-going the run stops at the first failed action.
    const RunOutcome stopped = TavikRun(dir, script + " notify boom half");
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.out, "0\n-1\n");
    EXPECT_EQ(stopped.err,
              "TAVIK_ERROR: boom\n"
              "tavik-run: stopped at the first failure (--keep-going runs every action)\n");
    // A subroutine that does not exist fails like one that dies; all good is 0.
    EXPECT_EQ(TavikRun(dir, script + " nosuch").status, 1);
    const RunOutcome good = TavikRun(dir, script + " notify negative");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, "0\n-5\n");
    EXPECT_EQ(good.err, "");
}

// A script that does not load runs nothing (or, with --keep-going,
// everything fails); the reason is on stderr, not only in console.log.
TEST(TavikRun, ScriptThatDoesNotLoad) {
    TempDir dir;
    const std::string plugin = "--plugin '" + std::string(kPlugin) + "'";
    const RunOutcome missing = TavikRun(dir, plugin + " --script '" + dir / "missing.pl" + "' notify");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("TAVIK_ERROR: "), std::string::npos) << missing.err;
    EXPECT_NE(ReadFile(dir / "console.log").find("TAVIK_ERROR: "), std::string::npos);

    WriteFile(dir / "bad.pl", "sub ok { 1 ");
    const RunOutcome syntax = TavikRun(dir, plugin + " -k --script '" + dir / "bad.pl" + "'", "ok\nok\n");
    EXPECT_EQ(syntax.status, 1);
    EXPECT_EQ(syntax.out, "-1\n-1\n");
    EXPECT_NE(syntax.err.find("TAVIK_ERROR: Failed to parse Perl script"), std::string::npos) << syntax.err;
}

// --logdir is made when missing (mode 0700), or refused with the reason;
// unknown ":" commands and options are usage errors, not subroutines.
TEST(TavikRun, LogDirectoryAndUsageErrors) {
    TempDir dir;
    const std::string script = "--plugin '" + std::string(kPlugin) + "' --script '" + kActions + "'";
    const std::string logdir = dir / "new/logs";
    const RunOutcome made = TavikRun(dir, script + " --logdir '" + logdir + "' boom");
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(ReadFile(logdir + "/console.log").find("TAVIK_ERROR: boom"), std::string::npos);
    EXPECT_NE(ReadFile(logdir + "/TAVIK.LOG").find("Closing ..."), std::string::npos);
    EXPECT_EQ(std::filesystem::status(logdir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    WriteFile(dir / "file", "");
    const RunOutcome unusable = TavikRun(dir, script + " --logdir '" + dir / "file/logs" + "' notify");
    EXPECT_EQ(unusable.status, 1);
    EXPECT_EQ(unusable.out, "");
    EXPECT_EQ(unusable.err.rfind("tavik-run: cannot use the log directory " + dir / "file/logs" + ": ", 0), 0u)
        << unusable.err;

    struct Case {
        const char *args;
        const char *error;  // the first line on stderr
    };
    const Case cases[] = {
        {"notify :bogus", "tavik-run: unknown command \":bogus\" (the commands are \":reload\" and \":debug N\")"},
        {"':debug x'", "tavik-run: \":debug\" needs a number, got \":debug x\""},
        {"--debug x notify", "tavik-run: --debug needs a number, got \"x\""},
        {"-v notify", "tavik-run: unknown option -v"},
        {"--logdir= notify", "tavik-run: --logdir needs a folder"},
    };
    for (const Case &c : cases) {
        const RunOutcome run = TavikRun(dir, script + " " + c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.out, "") << c.args;  // nothing ran
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.error);
    }
    // In standard input a refused line is not run either; the run stops there.
    const RunOutcome input = TavikRun(dir, script, "notify\n:bogus\nnotify a\n");
    EXPECT_EQ(input.status, 2);
    EXPECT_EQ(input.out, "0\n");
    const RunOutcome kept = TavikRun(dir, script + " --keep-going", "notify\n:bogus\nnotify a\n");
    EXPECT_EQ(kept.status, 2);
    EXPECT_EQ(kept.out, "0\n101\n");
}

TEST(TavikRun, ActionsFromStandardInput) {
    TempDir dir;
    const std::string script = dir / "script.pl";
    WriteFile(script, "sub ok { 1 ");
    const std::string input =
        "# broken first\n"
        "ok\n"
        "\n"
        "! cp '" +
        kActions + "' '" + script +
        "'\n"  // not a command: an action
        ":reload\n"
        "ok\n";
    const RunOutcome run = TavikRun(dir, "-k --plugin '" + std::string(kPlugin) + "' --script '" + script + "'", input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "-1\n-1\n0\n-1\n");

    std::filesystem::copy_file(kActions, script, std::filesystem::copy_options::overwrite_existing);
    const RunOutcome fixed = TavikRun(dir, "--plugin '" + std::string(kPlugin) + "' --script '" + script + "'",
                                      "notify abc\r\n:reload\nnotify ab\n");
    EXPECT_EQ(fixed.out, "103\n1\n102\n");
    EXPECT_EQ(fixed.status, 0);
}

TEST(TavikRun, CompatPluginAndFailures) {
    TempDir dir;
    const RunOutcome compat =
        TavikRun(dir, "--plugin '" + std::string(kCompatPlugin) + "' --script '" + kActions + "' notify :reload");
    EXPECT_EQ(compat.status, 0);
    EXPECT_EQ(compat.out, "0\n0\n");  // the older build: 0 for a working reload

    // The last of --plugin and --compat names the plug-in; "--" ends the
    // options.  (A plug-in found by --compat through the run path cannot be
    // loaded under AddressSanitizer, whose dlopen has no run path.)
    const std::string script = " -s '" + kActions + "' -- :reload";
    EXPECT_EQ(TavikRun(dir, "--compat --plugin='" + std::string(kPlugin) + "'" + script).out, "1\n");
    EXPECT_EQ(TavikRun(dir, "--plugin='" + std::string(kPlugin) + "' -p '" + kCompatPlugin + "'" + script).out, "0\n");

    EXPECT_EQ(TavikRun(dir, "--plugin '" + dir / "missing.so" + "' notify").status, 1);
    EXPECT_EQ(TavikRun(dir, "--no-such-option").status, 2);
    EXPECT_EQ(TavikRun(dir, "--script").status, 2);
}

}  // namespace
