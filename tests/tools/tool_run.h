// tool_run.h - running the zelex tool as a user would, from a shell, and
// keeping what it printed on each stream.
#ifndef ZELEX_TESTS_TOOLS_TOOL_RUN_H
#define ZELEX_TESTS_TOOLS_TOOL_RUN_H

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tool_test {

struct ToolRun {
    int status = -1;  // exit code, -1 when the tool did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string Quote(const std::string &word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `zelex ARGS...` through the shell.
inline ToolRun Zelex(const std::vector<std::string> &args) {
    zelex_test::TempDir dir;
    const std::string err_file = (dir / "stderr").string();
    std::string command = Quote(ZELEX_TOOL_PATH);
    for (const std::string &arg : args) command += " " + Quote(arg);
    command += " 2>" + Quote(err_file);
    ToolRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = zelex_test::ReadFile(err_file);
    return run;
}

// The sample network schema (schemas/network.schema).
inline std::string SampleSchema() { return std::string(ZELEX_SOURCE_DIR) + "/schemas/network.schema"; }

}  // namespace tool_test

#endif  // ZELEX_TESTS_TOOLS_TOOL_RUN_H
