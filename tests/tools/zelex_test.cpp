// What every verb of the zelex tool shares: --help, and the store's own
// "classes" verb printed through the same table and plain output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_run.h"
#include "zelex.h"

namespace {

using tool_test::Zelex;

// The verbs that "zelex --help" lists.
std::vector<std::string> ListedVerbs() {
    // Verbs are the lines indented by two spaces after the "verbs:" line, read up to the first
    // line that is not indented.
    std::istringstream text(Zelex({"--help"}).out);
    std::vector<std::string> verbs;
    bool in_list = false;
    for (std::string line; std::getline(text, line);) {
        if (line == "verbs:") {
            in_list = true;
        } else if (in_list && line.rfind("  ", 0) == 0) {
            // The verb is the word starting at column 2; with no later space, find gives npos and
            // substr takes the rest of the line.
            verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (in_list) {
            break;
        }
    }
    return verbs;
}

TEST(Zelex, EveryVerbAnswersHelp) {
    const std::vector<std::string> verbs = ListedVerbs();
    // Fails if no verbs are parsed, so the loop cannot pass with nothing checked.
    ASSERT_FALSE(verbs.empty());
    for (const std::string &verb : verbs) {
        SCOPED_TRACE(verb);
        const tool_test::ToolRun run = Zelex({verb, "--help"});
        EXPECT_EQ(0, run.status);
        // Each verb's help must begin with its own usage line and exit 0 with nothing on stderr.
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
    // Plain output has one class per line, with its superclass after a tab (empty for a root),
    // sorted by class name.
    const std::string plain =
        "Cable\tLink\nInclusion\t\nInterface\tManagedObject\nLink\t\nManagedObject\t\nNetworkDevice\tManagedObject\n"
        "Router\tNetworkDevice\nServer\tNetworkDevice\nStatusName\t\nSubnet\tManagedObject\nSwitch\tNetworkDevice\n";
    // The table shows "-" where a class has no superclass.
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
        {{"classes", (dir / "none.zrep").string()},
         1,
         "",
         "error 7: Invalid repository: " + (dir / "none.zrep").string() +
             ": no such file; create a repository with \"zelex init " + (dir / "none.zrep").string() + "\""},
        {{"classes", "--repo=" + repo, "--plain"}, 0, plain, ""},
        // Options before the verb are the verb's own.
        {{"--repo", repo, "classes", "--plain"}, 0, plain, ""},
        {{"--plain", "--repo=" + repo, "classes"}, 0, plain, ""},
        {{"--repo", repo, "classes", "--repo", repo}, 2, "", "zelex classes: option --repo given more than once"},
        {{"--frob", "classes"}, 2, "", "zelex: unknown option --frob"},
        {{"classes", repo, "--repo", repo}, 2, "", "zelex classes: wrong number of arguments"},
        {{"classes", "--plain", repo, "--plain"}, 2, "", "zelex classes: option --plain given more than once"},
        {{"classes", "--repo"}, 2, "", "zelex classes: option --repo needs a value"},
    };
    for (const auto &c : cases) {
        // The trace shows only the argument count, which is enough to tell the cases apart.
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
    // The steps below share this path and run in order: the first init creates it, the second
    // finds it, and --exist-ok keeps it.
    const std::string repo = (dir / "net.zrep").string();
    const std::string bad = (dir / "bad.schema").string();
    // A schema file whose one line the loader does not accept.
    zelex_test::WriteFile(bad, "Router -> nothing\n");
    const std::string schema = tool_test::SampleSchema();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;  // the first line on stderr
    } steps[] = {
        {{"init", repo}, 0, repo + ": repository created\n", ""},
        {{"init", repo}, 1, "", "zelex init: " + repo + ": a repository exists there already (--exist-ok keeps it)"},
        {{"init", repo, "--exist-ok"}, 0, repo + ": repository exists, kept as it is\n", ""},
        {{"schema", repo, bad},
         1,
         "",
         "error 55: Invalid value: " + bad + ": line 1: unknown line starting \"Router\""},
        {{"schema", repo, (dir / "missing.schema").string()},
         1,
         "",
         "error 54: System error: " + (dir / "missing.schema").string() + ": No such file or directory"},
        {{"schema", "--repo", repo, schema}, 0, repo + ": loaded " + schema + "\n", ""},
        {{"schema", (dir / "none.zrep").string(), schema},
         1,
         "",
         "error 7: Invalid repository: " + (dir / "none.zrep").string() +
             ": no such file; create a repository with "
             "\"zelex init " +
             (dir / "none.zrep").string() + "\""},
        {{"schema"}, 2, "", "zelex schema: wrong number of arguments"},
        {{"schema", repo, schema, "--repo", repo}, 2, "", "zelex schema: wrong number of arguments"},
        {{"subclasses", "Link", "--repo", repo, "--plain"}, 0, "Cable\tLink\n", ""},
    };
    // The final subclasses step shows that the good schema load took effect.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.args[0] + " " + step.args.back());
        const tool_test::ToolRun run = Zelex(step.args);
        EXPECT_EQ(step.status, run.status);
        EXPECT_EQ(step.out, run.out);
        EXPECT_EQ(step.err, run.err.substr(0, run.err.find('\n')));
    }
}

// A failed init leaves nothing behind, so the next one works; the reason
// of a failure is the system's or the database's own.
TEST(Zelex, FailedInitLeavesNothing) {
    zelex_test::TempDir dir;
    const std::string repo = (dir / "x.zrep").string();
    const std::string missing = (dir / "missing.schema").string();
    tool_test::ToolRun run = Zelex({"init", repo, "--schema", missing});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("error 54: System error: " + missing + ": No such file or directory\n", run.err);
    // An empty folder means the failed init left neither the repository file nor any other file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "left behind";
    run = Zelex({"init", "--repo", repo, "--schema", tool_test::SampleSchema()});
    EXPECT_EQ(0, run.status) << run.err;

    // A regular file stands where a folder would need to be made, so init cannot create its
    // parent.
    zelex_test::WriteFile((dir / "file").string(), "");
    run = Zelex({"init", (dir / "file/x.zrep").string()});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(0u,
              run.err.find("error 54: System error: " + (dir / "file/x.zrep").string() + ": cannot make its folder: "))
        << run.err;
    // Naming the existing regular file itself gives a different refusal.
    run = Zelex({"init", (dir / "file").string()});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("zelex init: " + (dir / "file").string() + ": the file exists and is not a repository\n", run.err);

    // Root passes permission checks, so this case runs only as root and drops to uid and gid 65534
    // through setpriv.
    if (geteuid() == 0) {
        // A folder the user may not write: run as an unprivileged user.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
        std::filesystem::create_directory(dir / "ro");
        std::filesystem::permissions(dir / "ro", std::filesystem::perms(0555));
        const std::string ro = (dir / "ro/x.zrep").string();
        const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                    tool_test::Quote(ZELEX_TOOL_PATH) + " init " + tool_test::Quote(ro) + " 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        char line[512] = "";
        const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        // The message is checked only when the run printed a line.
        if (got) {
            EXPECT_EQ("error 54: System error: " + ro + ": Permission denied\n", std::string(line));
        }
    }
}

// help, --help and --version, before or as the verb.
TEST(Zelex, HelpAndVersion) {
    // "help" and "--help" print the same text, and "help VERB" matches "VERB --help".
    EXPECT_EQ(Zelex({"--help"}).out, Zelex({"help"}).out);
    const tool_test::ToolRun help = Zelex({"help", "objects"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(Zelex({"objects", "--help"}).out, help.out);
    EXPECT_EQ(0u, help.out.find("usage: zelex objects CLASS")) << help.out;
    const tool_test::ToolRun version = Zelex({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(0u, version.out.find("zelex 1.")) << version.out;
    // An unknown verb, no arguments at all, or --repo with no value each exit 2.
    EXPECT_EQ(2, Zelex({"help", "frobnicate"}).status);
    EXPECT_EQ(2, Zelex({}).status);
    EXPECT_EQ(2, Zelex({"--repo"}).status);
}

// Makes the Router "core-1" (UUID 01000000-...) that the README's object
// examples name in the default repository.
void AddCore1(const std::string &path) {
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repository = nullptr;
    ASSERT_EQ(0, ZELRV_Kernel_Start("tool-test", &kernel, 0));
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel, path.c_str(), &repository, nullptr, nullptr));
    ZELRV_PropertyList *list = nullptr;
    // Only uuid, name and ip_address are set, so three entries are allocated.
    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 3));
    // The first byte is 1 and the rest are zero, which gives 01000000-0000-0000-0000-000000000000.
    const unsigned char uuid[16] = {1};
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 6, "core-1", 0);
    ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 8, "10.0.0.1", 0);
    EXPECT_EQ(0, ZELRV_Object_Create(repository, "Router", list));
    ZELRV_PropertyList_Free(&list);
    ZELRV_Repository_Disconnect(&repository);
    ZELRV_Kernel_Stop(&kernel);
}

// Every zelex example of the README, run as written from the top of the
// source tree (the files under /srv, more-classes.schema and the home
// folder in a folder of their own): each exits 0.
TEST(Zelex, ReadmeExamples) {
    zelex_test::TempDir dir;
    const std::string net = (dir / "net.zrep").string();
    const std::string more = (dir / "more.schema").string();
    const std::string exported = (dir / "net.jsonl").string();
    const std::string home_repo = (dir / ".local/share/zelex/default.zrep").string();
    // This extra schema adds a Firewall class under NetworkDevice, which the last check finds.
    zelex_test::WriteFile(more, "class Firewall : NetworkDevice\n    ilp zones long\nend\n");
    std::istringstream readme(zelex_test::ReadFile(std::string(ZELEX_SOURCE_DIR) + "/README.md"));
    std::vector<std::string> examples;
    for (std::string line; std::getline(readme, line);) {
        // Only lines that start with four spaces and "zelex", the README's indented code lines,
        // are taken.
        if (line.rfind("    zelex", 0) != 0) continue;
        // This drops the four-space indent and any trailing " #" remark; find(" #") - 4 is the
        // remark's offset measured from column 4.
        line = line.substr(4, line.find(" #") == std::string::npos ? std::string::npos : line.find(" #") - 4);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // The README's paths are swapped for paths in the temporary folder; only the first
        // occurrence of each is replaced.
        for (const auto &[from, to] : {std::pair<std::string, std::string>{"/srv/net.zrep", net},
                                       {"more-classes.schema", more},
                                       {"/srv/net.jsonl", exported},
                                       {"/srv/copy.zrep", (dir / "copy.zrep").string()}})
            if (const std::size_t at = line.find(from); at != std::string::npos) line.replace(at, from.size(), to);
        examples.push_back(line);
    }
    // Requiring at least 15 examples makes a README change that hides them fail the test.
    ASSERT_GE(examples.size(), 15u);
    // Unsetting XDG_DATA_HOME and pointing HOME at the temporary folder makes the default
    // repository the home_repo path above.
    const std::string env = "env -u XDG_DATA_HOME HOME=" + tool_test::Quote(dir.path()) + " ";
    for (const std::string &example : examples) {
        SCOPED_TRACE(example);
        // substr(5) drops the word "zelex" and keeps the leading space; running from the source
        // folder lets relative paths resolve, and std::system gives 0 only when the shell exits 0.
        const std::string command = "cd " + tool_test::Quote(ZELEX_SOURCE_DIR) + " && " + env +
                                    tool_test::Quote(ZELEX_TOOL_PATH) + example.substr(5) + " >/dev/null";
        EXPECT_EQ(0, std::system(command.c_str()));
        // After the example that creates the default repository, core-1 is added so later examples
        // that name it find it.
        if (example.rfind("zelex init --schema", 0) == 0) AddCore1(home_repo);
    }
    // rack-5 is expected to have been set by a README example on core-1 in the default repository.
    EXPECT_EQ("rack-5\n", Zelex({"get", "Router", "core-1", "location", "--repo", home_repo, "--plain"}).out);
    // 23 characters is the first line "Firewall\tNetworkDevice\n" (8 + 1 + 13 + 1).
    EXPECT_EQ("Firewall\tNetworkDevice\n",
              Zelex({"subclasses", "NetworkDevice", "--repo", net, "--plain"}).out.substr(0, 23));
}

}  // namespace
