// The example program examples/vb_style.c, run as a user would on a new
// repository and on one that cannot be opened.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/repository.h"
#include "support/temp_dir.h"

namespace {

// Holds the exit status, or -1 when popen failed or the program did not exit normally. Holds
// stdout and stderr together.
struct ExampleRun {
    int status = -1;
    std::string out;
};

ExampleRun RunExample(const std::string &repository) {
    ExampleRun run;
    // Single quotes keep each path one shell word. 2>&1 sends error messages into the captured
    // output too.
    const std::string command = std::string("'") + VB_STYLE_PATH + "' '" + repository + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Example, ConnectsCreatesListsReadsAndDisconnects) {
    zelex_test::TempDir dir;
    const std::string path = (dir / "example.zrep").string();
    ASSERT_EQ(0, zelex_test::CreateRepository(path));

    const ExampleRun run = RunExample(path);
    EXPECT_EQ(0, run.status) << run.out;
    for (const char *line : {"object 1: laser-1\n", "location = second floor\n", "pages = 1200\n", "severity = 0\n"}) {
        EXPECT_NE(std::string::npos, run.out.find(line)) << line << " not in:\n" << run.out;
    }
    EXPECT_EQ(std::string::npos, run.out.find("uuid =")) << "uuid and name are not part of the structure";

    const ExampleRun missing = RunExample((dir / "missing.zrep").string());
    EXPECT_EQ(1, missing.status);
    // find returning 0 means the output begins with the connect error.
    EXPECT_EQ(0u, missing.out.find("connect: error 7: Invalid repository")) << missing.out;
}

}  // namespace
