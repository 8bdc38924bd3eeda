// child.h - running code in a child process with its own environment.
//
// libzelex reads its trace setting once, when it is loaded, so a test that
// needs a given setting runs in a fresh process whose XDG_CONFIG_HOME points
// at a folder holding that setting.  The pattern:
//
//   TEST(Trace, Something) {
//       if (!zelex_test::InChildRun()) {
//           zelex_test::TempDir dir;
//           zelex_test::WriteTraceSetting(dir / "config", dir / "trace.log");
//           ASSERT_EQ(0, zelex_test::RerunTestInChild({{"XDG_CONFIG_HOME", (dir / "config").string()},
//                                                      {"TEST_DIR", dir.path().string()}}));
//           ... check dir / "trace.log" ...
//           return;
//       }
//       ... runs in the child: use getenv("TEST_DIR") ...
//   }
#ifndef ZELEX_TEST_SUPPORT_CHILD_H
#define ZELEX_TEST_SUPPORT_CHILD_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zelex_test {

// Variables added to (or replacing those of) a child's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `program` with `args` (argv[1] onwards) and the environment of this
// process plus `env`, waits for it and returns its exit status (128 + the
// signal number when it was killed, -1 when it could not be started).
int RunProgram(const std::filesystem::path &program, const std::vector<std::string> &args, const Environment &env = {});

// Starts `program` as RunProgram does, without waiting: returns its process
// id (-1 when it could not be started).  Wait for it with WaitForChild.
pid_t StartProgram(const std::filesystem::path &program, const std::vector<std::string> &args,
                   const Environment &env = {});

// Waits for the process `pid` and returns its exit status as RunProgram
// does.
int WaitForChild(pid_t pid);

// Starts the test in progress again, alone, in a new process of this test
// program with `env` added, and returns at once with its process id (-1
// when it could not be started).  The child runs the whole test, SetUp
// included: its body tells the two apart by `env`.
pid_t StartTestInChild(const Environment &env);

// Runs the test in progress again, alone, in a new process of this test
// program with `env` added.  Returns the child's exit status: 0 when the test
// passed there; -2 when the child never reached the test's body (InChildRun
// was not called).  The child's output goes to this process's output.
int RerunTestInChild(const Environment &env = {});

// True inside a process started by RerunTestInChild (and records that the
// test body was reached).
bool InChildRun();

// The value of an environment variable, "" when unset.
std::string GetEnv(const char *name);

}  // namespace zelex_test

#endif  // ZELEX_TEST_SUPPORT_CHILD_H
