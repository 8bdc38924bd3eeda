// What every verb of the zelex tool shares: --help, and the store's own
// "classes" verb printed through the same table and plain output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace {

using tool_test::Zelex;

// The verbs that "zelex --help" lists.
std::vector<std::string> ListedVerbs() {
    std::istringstream text(Zelex({"--help"}).out);
    std::vector<std::string> verbs;
    bool in_list = false;
    for (std::string line; std::getline(text, line);) {
        if (line == "verbs:") {
            in_list = true;
        } else if (in_list && line.rfind("  ", 0) == 0) {
            verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (in_list) {
            break;
        }
    }
    return verbs;
}

TEST(Zelex, EveryVerbAnswersHelp) {
    const std::vector<std::string> verbs = ListedVerbs();
    ASSERT_FALSE(verbs.empty());
    for (const std::string &verb : verbs) {
        SCOPED_TRACE(verb);
        const tool_test::ToolRun run = Zelex({verb, "--help"});
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(0u, run.out.find("usage: zelex " + verb)) << run.out;
        EXPECT_EQ("", run.err);
    }
}

TEST(Zelex, UnknownVerb) {
    const tool_test::ToolRun run = Zelex({"frobnicate"});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0u, run.err.find("zelex: unknown verb \"frobnicate\"\n")) << run.err;
}

TEST(Zelex, ListsClasses) {
    zelex_test::TempDir dir;
    const std::string repo = (dir / "network.zrep").string();
    ASSERT_EQ(0, Zelex({"init", repo, "--schema", tool_test::SampleSchema()}).status);
    const std::string plain =
        "Cable\nInclusion\nInterface\nLink\nManagedObject\nNetworkDevice\nRouter\nServer\nStatusName\nSubnet\n"
        "Switch\n";
    const std::string table =
        "CLASS          SUPERCLASS\n"
        "Cable          Link\n"
        "Inclusion      -\n"
        "Interface      ManagedObject\n"
        "Link           -\n"
        "ManagedObject  -\n"
        "NetworkDevice  ManagedObject\n"
        "Router         NetworkDevice\n"
        "Server         NetworkDevice\n"
        "StatusName     -\n"
        "Subnet         ManagedObject\n"
        "Switch         NetworkDevice\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;  // the first line on stderr
    } cases[] = {
        {{"classes", repo, "--plain"}, 0, plain, ""},
        {{"classes", "--repo", repo, "--plain"}, 0, plain, ""},
        {{"classes", repo}, 0, table, ""},
        {{"classes", (dir / "none.zrep").string()}, 1, "",
         "error 7: Invalid repository: " + (dir / "none.zrep").string()},
        {{"classes", "--repo=" + repo, "--plain"}, 0, plain, ""},
        {{"classes", repo, "--repo", repo}, 2, "", "zelex classes: wrong number of arguments"},
        {{"classes", "--plain", repo, "--plain"}, 2, "", "zelex classes: option --plain given more than once"},
        {{"classes", "--repo"}, 2, "", "zelex classes: option --repo needs a value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.size());
        const tool_test::ToolRun run = Zelex(c.args);
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.err, run.err.substr(0, run.err.find('\n')));
    }
}

// init and schema: the repository named by a word, created or loaded.
TEST(Zelex, CreatesAndLoadsRepositories) {
    zelex_test::TempDir dir;
    const std::string repo = (dir / "net.zrep").string();
    const std::string bad = (dir / "bad.schema").string();
    zelex_test::WriteFile(bad, "Router -> nothing\n");
    const std::string schema = tool_test::SampleSchema();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;  // the first line on stderr
    } steps[] = {
        {{"init", repo}, 0, repo + ": repository created\n", ""},
        {{"init", repo}, 1, "", "error 42: Class already exists: " + repo + " is already a repository"},
        {{"init", repo, "--exist-ok"}, 0, repo + ": repository exists, kept as it is\n", ""},
        {{"schema", repo, bad}, 1, "", "error 55: Invalid value: " + bad + ": line 1: unknown line starting \"Router\""},
        {{"schema", repo, schema}, 0, repo + ": loaded " + schema + "\n", ""},
        {{"schema", (dir / "none.zrep").string(), schema}, 1, "",
         "error 7: Invalid repository: " + (dir / "none.zrep").string()},
        {{"schema", repo}, 2, "", "zelex schema: wrong number of arguments"},
        {{"schema", repo, schema, "--repo", repo}, 2, "", "zelex schema: unknown option --repo"},
        {{"classes", repo, "--plain"}, 0, "Cable\nInclusion\nInterface\nLink\nManagedObject\nNetworkDevice\nRouter\n"
                                          "Server\nStatusName\nSubnet\nSwitch\n", ""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.args[0] + " " + step.args.back());
        const tool_test::ToolRun run = Zelex(step.args);
        EXPECT_EQ(step.status, run.status);
        EXPECT_EQ(step.out, run.out);
        EXPECT_EQ(step.err, run.err.substr(0, run.err.find('\n')));
    }
}

}  // namespace
