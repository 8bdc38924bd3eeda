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
RunOutcome TavikRun(const TempDir &dir, const std::string &args, const std::string &input = "")
{
    WriteFile(dir / "stdin", input);
    const std::string command = kToolEnv + "env -u MOXOPRPERL COMPUTERNAME=testnode MOXEVT_LOGDIR='" + dir.path() + "' '" +
                                TAVIK_RUN + "' " + args + " < '" + dir / "stdin" + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    RunOutcome run{-1, ""};
    if (!pipe)
        return run;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;)
        run.out.append(buf, n);
    const int status = pclose(pipe.release());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(TavikRun, ActionsFromArguments)
{
    TempDir dir;
    const RunOutcome run = TavikRun(dir, "--plugin '" + std::string(kPlugin) + "' --script '" + kActions +
                                      "' --debug 1 'notify host1 is down' boom ':debug 0' half");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "113\n-1\n0\n42\n");
    const std::string log = ReadFile(dir / "TAVIK.LOG");
    EXPECT_EQ(log.rfind(SetUpLines(dir.path(), kActions) + "DebugLevel set to 1\n", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 12), "Closing ...\n");
}

TEST(TavikRun, ActionsFromStandardInput)
{
    TempDir dir;
    const std::string script = dir / "script.pl";
    WriteFile(script, "sub ok { 1 ");
    const std::string input = "# broken first\n"
                              "ok\n"
                              "\n"
                              "! cp '" + kActions + "' '" + script + "'\n"   // not a command: an action
                              ":reload\n"
                              "ok\n";
    const RunOutcome run = TavikRun(dir, "--plugin '" + std::string(kPlugin) + "' --script '" + script + "'", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "-1\n-1\n0\n-1\n");

    std::filesystem::copy_file(kActions, script, std::filesystem::copy_options::overwrite_existing);
    const RunOutcome fixed = TavikRun(dir, "--plugin '" + std::string(kPlugin) + "' --script '" + script + "'",
                               "notify abc\r\n:reload\nnotify ab\n");
    EXPECT_EQ(fixed.out, "103\n1\n102\n");
}

TEST(TavikRun, CompatPluginAndFailures)
{
    TempDir dir;
    const RunOutcome compat = TavikRun(dir, "--plugin '" + std::string(kCompatPlugin) + "' --script '" + kActions +
                                         "' notify :reload");
    EXPECT_EQ(compat.status, 0);
    EXPECT_EQ(compat.out, "0\n0\n");   // the older build: 0 for a working reload

    // The last of --plugin and --compat names the plug-in; "--" ends the
    // options.  (A plug-in found by --compat through the run path cannot be
    // loaded under AddressSanitizer, whose dlopen has no run path.)
    const std::string script = " -s '" + kActions + "' -- :reload";
    EXPECT_EQ(TavikRun(dir, "--compat --plugin='" + std::string(kPlugin) + "'" + script).out, "1\n");
    EXPECT_EQ(TavikRun(dir, "--plugin='" + std::string(kPlugin) + "' -p '" + kCompatPlugin + "'" + script).out,
              "0\n");

    EXPECT_EQ(TavikRun(dir, "--plugin '" + dir / "missing.so" + "' notify").status, 1);
    EXPECT_EQ(TavikRun(dir, "--no-such-option").status, 2);
    EXPECT_EQ(TavikRun(dir, "--script").status, 2);
}

} // namespace
