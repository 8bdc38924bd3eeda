// The class verbs of the zelex tool, run as a user would on a repository made
// from the sample schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
};

std::string Quote(const std::string &word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the zelex tool with `args`; its standard output is returned, its
// error output discarded.
ToolRun Zelex(const std::vector<std::string> &args) {
    std::string command = Quote(ZELEX_TOOL_PATH);
    for (const std::string &arg : args) command += " " + Quote(arg);
    command += " 2>/dev/null";
    ToolRun run{-1, {}};
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class ClassVerbs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, Zelex({"init", repo_, "--schema", std::string(ZELEX_SOURCE_DIR) + "/schemas/network.schema"})
                         .status);
    }
    ToolRun Verb(std::vector<std::string> args) {
        args.push_back("--repo");
        args.push_back(repo_);
        return Zelex(args);
    }

    zelex_test::TempDir dir_;
    std::string repo_ = (dir_ / "network.zrep").string();
};

TEST_F(ClassVerbs, ListsSubclasses) {
    const struct {
        std::vector<std::string> args;
        const char *out;
    } cases[] = {
        {{"subclasses", "NetworkDevice", "--plain"}, "Router\nServer\nSwitch\n"},
        {{"subclasses", "ManagedObject", "--plain"}, "Interface\nNetworkDevice\nSubnet\n"},
        {{"subclasses", "ManagedObject", "--all", "--plain"},
         "ManagedObject\nInterface\nNetworkDevice\nRouter\nServer\nSwitch\nSubnet\n"},
        {{"subclasses", "ManagedObject", "--leaves", "--plain"}, "Interface\nRouter\nServer\nSwitch\nSubnet\n"},
        {{"subclasses", "Router", "--plain"}, ""},
        {{"subclasses", "Router", "--leaves", "--plain"}, "Router\n"},
        {{"subclasses", "NetworkDevice"},
         "CLASS   SUPERCLASS\n"
         "Router  NetworkDevice\n"
         "Server  NetworkDevice\n"
         "Switch  NetworkDevice\n"
         "(3 classes)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ToolRun run = Verb(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(ClassVerbs, GetsAndSetsClassLevelProperties) {
    EXPECT_EQ(Verb({"clps", "Router", "--plain"}).out, "super_class_name\ndescription\nicon\n");
    EXPECT_EQ(Verb({"clp-get", "Router", "icon", "--plain"}).out, "router\n");
    ToolRun set = Verb({"clp-set", "Router", "icon=core-router", "description=Routes packets"});
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.out, "Router: icon set to \"core-router\"\nRouter: description set to \"Routes packets\"\n");
    EXPECT_EQ(Verb({"clps", "Router"}).out,
              "NAME              VALUE\n"
              "super_class_name  NetworkDevice\n"
              "description       Routes packets\n"
              "icon              core-router\n");
    // The superclass keeps its own values.
    EXPECT_EQ(Verb({"clp-get", "NetworkDevice", "icon", "--plain"}).out, "device\n");
}

TEST_F(ClassVerbs, Failures) {
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"subclasses", "Nowhere"}, 1},
        {{"subclasses", "Router", "--all", "--leaves"}, 2},
        {{"subclasses"}, 2},
        {{"clps", "Nowhere"}, 1},
        {{"clp-get", "Router", "nothing"}, 1},
        {{"clp-set", "Router", "icon"}, 2},
        {{"clp-set", "Router", "nothing=1"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        ToolRun run = Verb(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
