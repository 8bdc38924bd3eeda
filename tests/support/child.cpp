/*
 * Starts programs in child processes with extra environment variables, waits for them and turns
 * their wait status into one exit code. StartProgram forks and execs and WaitForChild reaps the
 * child, and RunProgram chains the two. StartTestInChild and RerunTestInChild run the current
 * gtest test again, alone, in a new copy of this test binary. RerunTestInChild passes a marker
 * file's path through an environment variable, and InChildRun, called in the child's test body,
 * writes "reached" into that file so the parent can tell that the body actually ran.
 */
#include "support/child.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zelex_test {

namespace {
// Name of the environment variable that carries the marker file's path to the child; InChildRun
// treats an unset or empty value as "not a child run".
constexpr const char kChildMarker[] = "ZELEX_TEST_CHILD_MARKER";
}  // namespace

std::string GetEnv(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

pid_t StartProgram(const std::filesystem::path &program, const std::vector<std::string> &args, const Environment &env) {
    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Flushes every stdio stream before forking, so text buffered in this process is written
    // before the child's output.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The variables are set only in the forked child, so this process's environment is
        // unchanged; overwrite 1 replaces an inherited value.
        for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // execv does no PATH search, so `program` must be a path to the file.
        execv(argv[0], argv.data());
        // Reached only when exec failed; _exit with 127 skips atexit handlers and the flushing of
        // stdio buffers copied from the parent.
        _exit(127);
    }
    return pid;
}

int WaitForChild(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    // Retries a wait that a signal interrupted; any other failure gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Example: a child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int RunProgram(const std::filesystem::path &program, const std::vector<std::string> &args, const Environment &env) {
    return WaitForChild(StartProgram(program, args, env));
}

pid_t StartTestInChild(const Environment &env) {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return -1;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return -1;
    // Selects exactly this test, e.g. --gtest_filter=Trace.Something.
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    return StartProgram(self, {filter}, env);
}

int RerunTestInChild(const Environment &env) {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return -1;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return -1;

    const char *base = std::getenv("TMPDIR");
    // mkstemp replaces the trailing XXXXXX in place and creates the file, so the child only has to
    // write into it.
    std::string marker = std::string(base && base[0] ? base : "/tmp") + "/zelex-child-XXXXXX";
    int fd = mkstemp(marker.data());
    if (fd < 0) return -1;
    close(fd);

    Environment child_env = env;
    child_env.emplace_back(kChildMarker, marker);
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // The extra flag lets a DISABLED_ test run in the child as well.
    int status = RunProgram(self, {filter, "--gtest_also_run_disabled_tests"}, child_env);

    std::ifstream in(marker);
    std::string reached;
    std::getline(in, reached);
    std::remove(marker.c_str());
    // A zero exit without the marker line means the body never called InChildRun, for instance
    // when the filter matched no test.
    if (status == 0 && reached != "reached") return -2;
    return status;
}

bool InChildRun() {
    std::string marker = GetEnv(kChildMarker);
    if (marker.empty()) return false;
    std::ofstream(marker) << "reached\n";
    return true;
}

}  // namespace zelex_test
