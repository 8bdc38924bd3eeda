// The zelex tool's verbs that make and remove objects and inclusions, read
// status and severity, and check a repository, run as a user would on a
// repository made from the sample network schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "moxrvapi.h"
#include "support/files.h"
#include "support/server.h"
#include "support/sql.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace {

using Result = tool_test::ToolRun;

// err defaults to "" and is compared with stderr's first line only, so cases that expect success
// need not give it.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err = "";  // the first line on stderr
};

// regex_match must match the whole string, so output passes only if it is exactly one lowercase
// 8-4-4-4-12 UUID and one newline.
const std::regex kUuidLine("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\n");

class LifecycleVerbs : public ::testing::Test {
protected:
    // After init, a Blob class with a binary(4) key and a required kind defaulting to "disk" is
    // added through the schema verb, so create can be tested on binary values and on a required
    // property filled from its default.
    void SetUp() override {
        ASSERT_EQ(0, tool_test::Zelex({"init", repo_, "--schema", tool_test::SampleSchema()}).status);
        const std::string blob = (dir_ / "blob.schema").string();
        zelex_test::WriteFile(
            blob,
            "class Blob : ManagedObject\n    ilp key binary(4)\n    ilp kind string(8) required = \"disk\"\nend\n");
        ASSERT_EQ(0, Tool({"schema", blob}).status);
    }

    // Runs the tool with `args` on this test's repository.
    Result Tool(std::vector<std::string> args) {
        args.push_back("--repo");
        args.push_back(repo_);
        return tool_test::Zelex(args);
    }

    // Creates the object and gives its UUID ("" on failure).
    std::string Create(const std::string &cls, const std::string &name, std::vector<std::string> values = {}) {
        std::vector<std::string> args = {"create", cls, name};
        args.insert(args.end(), values.begin(), values.end());
        const Result r = Tool(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_TRUE(std::regex_match(r.out, kUuidLine)) << r.out;
        // The trailing newline is dropped, so the UUID can be passed straight to --uuid.
        return r.out.substr(0, r.out.size() - 1);
    }

    void Include(const std::string &pc, const std::string &p, const std::string &cc, const std::string &c) {
        const Result r = Tool({"include", pc, p, cc, c});
        EXPECT_EQ(0, r.status) << pc << " " << p << " / " << cc << " " << c << ": " << r.err;
    }

    // The small tree of the deletion tests:
    //   Subnet net1 includes Router core-1 and core-2; core-1 includes
    //   Interface eth0 and eth1, core-2 includes eth1 too, and eth0 includes
    //   core-1 (a cycle).  Router edge-1 stands apart.
    void MakeTree() {
        // The six inclusions made here are the basis of the counts later on. Deleting net1
        // recursively reports 6 inclusions. core-2 takes part in 2, net1 to core-2 and core-2 to
        // eth1. The eth0 to core-1 inclusion closes a cycle.
        Create("Subnet", "net1", {"network=10.0.0.0"});
        for (const char *router : {"core-1", "core-2", "edge-1"}) Create("Router", router, {"ip_address=10.0.0.1"});
        Create("Interface", "eth0", {"if_index=1"});
        Create("Interface", "eth1", {"if_index=2"});
        Include("Subnet", "net1", "Router", "core-1");
        Include("Subnet", "net1", "Router", "core-2");
        Include("Router", "core-1", "Interface", "eth0");
        Include("Router", "core-1", "Interface", "eth1");
        Include("Router", "core-2", "Interface", "eth1");
        Include("Interface", "eth0", "Router", "core-1");
    }

    // Runs each case and compares exit status, stdout and stderr's first line.
    void RunCases(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            std::string label;
            for (const std::string &a : c.args) label += a + " ";
            SCOPED_TRACE(label);
            const Result r = Tool(c.args);
            EXPECT_EQ(c.status, r.status);
            EXPECT_EQ(c.out, r.out);
            EXPECT_EQ(c.err, r.err.substr(0, r.err.find('\n')));
        }
    }

    // Deletes the objects of `cls` named `name` with the store's own call,
    // which leaves the inclusions that name them; their number.
    int32_t DeleteThroughTheStore(const char *cls, const std::string &name) {
        // count stays -1 unless every setup step succeeds, because the && chain stops at the first
        // nonzero return.
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repository = nullptr;
        ZELRV_ObjectCriteria *criteria = nullptr;
        int32_t count = -1;
        // The criteria select objects whose name equals name; ZELRV_Object_Delete writes how many
        // it removed into count.
        if (ZELRV_Kernel_Start("tool-test", &kernel, 0) == 0 &&
            ZELRV_Repository_Connect(kernel, repo_.c_str(), &repository, nullptr, nullptr) == 0 &&
            ZELRV_ObjectCriteria_Allocate(&criteria, 1) == 0 &&
            ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()),
                                     name.c_str(), 0, 1) == 0)
            ZELRV_Object_Delete(repository, cls, criteria, &count);
        ZELRV_ObjectCriteria_Free(&criteria);
        ZELRV_Repository_Disconnect(&repository);
        ZELRV_Kernel_Stop(&kernel);
        return count;
    }

    zelex_test::TempDir dir_;
    zelex_test::TestRepositoryName name_{dir_ / "net.zrep"};
    std::string repo_ = name_.str();
};

TEST_F(LifecycleVerbs, CreateChecksEveryValueAndPrintsTheUuid) {
    const std::string uuid =
        Create("Router", "r1",
               {"ip_address=10.0.0.1", "as_number=-7", "in_service=0", "uptime_seconds=1e-9", "location="});
    const std::string blob = Create("Blob", "b1", {"key=00ff10a0"});
    const std::string long_name(256, 'n');
    // The refused creates sit between the reads and a final listing that still shows only r1,
    // proving each refusal created nothing.
    RunCases({
        {{"objects", "Router", "--long", "--plain"}, 0, "r1\t" + uuid + "\n"},
        {{"get", "Router", "r1", "as_number", "--plain"}, 0, "-7\n"},
        {{"get", "Router", "r1", "in_service", "--plain"}, 0, "0\n"},
        {{"get", "Router", "r1", "uptime_seconds", "--plain"}, 0, "1e-09\n"},
        {{"get", "Router", "r1", "routing_protocol", "--plain"}, 0, "ospf\n"},  // a default
        {{"get", "Blob", "--uuid", blob, "key", "--plain"}, 0, "00ff10a0\n"},
        {{"get", "Blob", "--uuid", blob, "kind", "--plain"}, 0, "disk\n"},  // required, from its default
        // Refused whole: nothing is created.
        {{"create", "Router", "r2", "ip_address=1", "as_number=x"},
         1,
         "",
         "zelex create: as_number: \"x\" is not an integer (long)"},
        {{"create", "Router", "r2", "ip_address=1", "date_ins=x"},
         1,
         "",
         "zelex create: date_ins: kept by the repository, cannot be set"},
        {{"create", "Router", "r2", "ip_address=1", "uuid=0"},
         1,
         "",
         "zelex create: uuid: given by NAME and made by the repository, cannot be set"},
        {{"create", "Router", "r2", "ip_address=1", "colour=red"},
         1,
         "",
         "zelex create: Router has no property \"colour\""},
        {{"create", "Blob", "b2", "key=00ff10"}, 1, "", "zelex create: key: \"00ff10\" is not 8 hex digits (binary)"},
        {{"create", "Blob", "b2", "kind="},
         1,
         "",
         "zelex create: kind is required and would have no value: give kind=VALUE"},
        {{"create", "Router", "", "ip_address=1"}, 1, "", "zelex create: the name must not be empty"},
        {{"create", "Router", long_name, "ip_address=1"}, 1, "", "zelex create: name: longer than 255 characters"},
        {{"create", "Router", "r2"},
         1,
         "",
         "zelex create: ip_address is required and would have no value: give ip_address=VALUE"},
        {{"create", "Router", "r2", "ip_address="},
         1,
         "",
         "zelex create: ip_address is required and would have no value: give ip_address=VALUE"},
        {{"create", "Nowhere", "x"}, 1, "", "error 10: Invalid class: Nowhere"},
        {{"create", "StatusName", "x"},
         1,
         "",
         "zelex create: StatusName objects have no UUID: create gives each new object one"},
        {{"create", "Router"}, 2, "", "zelex create: wrong number of arguments"},
        {{"objects", "Router", "--plain"}, 0, "r1\n"},
    });
    // A second object with the same name: its own UUID is printed.
    const std::string second = Create("Router", "r1", {"ip_address=10.0.0.2"});
    EXPECT_NE(uuid, second);
    EXPECT_EQ("10.0.0.2\n", Tool({"get", "Router", "--uuid", second, "ip_address", "--plain"}).out);
}

TEST_F(LifecycleVerbs, IncludeExcludeChildrenAndParents) {
    MakeTree();
    // Two routers named "twin" make a later include by that name ambiguous, so it is refused.
    Create("Router", "twin", {"ip_address=1"});
    Create("Router", "twin", {"ip_address=2"});
    // core-1's parents list net1 and also eth0, because of the eth0 to core-1 inclusion in
    // MakeTree.
    RunCases({
        {{"children", "Subnet", "net1", "--plain"}, 0, "core-1\tRouter\ncore-2\tRouter\n"},
        {{"children", "Router", "core-1"}, 0, "NAME  CLASS\neth0  Interface\neth1  Interface\n(2 objects)\n"},
        {{"children", "Subnet", "net1", "name=core-2", "--plain"}, 0, "core-2\tRouter\n"},
        {{"children", "Router", "core-1", "if_index=2", "--plain"}, 0, "eth1\tInterface\n"},
        {{"children", "Router", "edge-1"}, 0, "NAME  CLASS\n(0 objects)\n"},
        {{"children", "Router", "core-1", "speed=1"},
         1,
         "",
         "zelex children: no child's class has a property \"speed\""},
        {{"children", "Router", "core-1", "if_index=x"},
         1,
         "",
         "zelex children: if_index: \"x\" is not an integer (long) in class Interface"},
        {{"parents", "Interface", "eth1", "--plain"}, 0, "core-1\tRouter\ncore-2\tRouter\n"},
        {{"parents", "Router", "core-1", "--plain"}, 0, "net1\tSubnet\neth0\tInterface\n"},
        {{"parents", "StatusName", "Critical"},
         1,
         "",
         "zelex parents: StatusName objects have no UUID: they are never included"},
        // One inclusion a pair.
        {{"include", "Subnet", "net1", "Router", "core-1"},
         1,
         "",
         "zelex include: Subnet net1 already includes Router core-1"},
        {{"include", "Subnet", "net1", "Router", "twin"},
         1,
         "",
         "zelex include: 2 Router objects are named \"twin\"; include needs a name of one object"},
        {{"include", "Subnet", "net1", "Router", "nobody"}, 1, "", "error 8: Invalid object: Router nobody"},
        {{"include", "Subnet", "net1", "StatusName", "Critical"},
         1,
         "",
         "zelex include: StatusName objects have no UUID: they cannot be included"},
        {{"exclude", "Router", "core-2", "Interface", "eth1"}, 0, "Router core-2 no longer includes Interface eth1\n"},
        {{"exclude", "Router", "core-2", "Interface", "eth1"},
         1,
         "",
         "zelex exclude: Router core-2 does not include Interface eth1"},
        {{"parents", "Interface", "eth1", "--plain"}, 0, "core-1\tRouter\n"},
        {{"include", "Router", "core-1"}, 2, "", "zelex include: wrong number of arguments"},
    });
    // The UUID include prints is the inclusion's.
    const Result made = Tool({"include", "Router", "edge-1", "Interface", "eth1"});
    ASSERT_TRUE(std::regex_match(made.out, kUuidLine)) << made.err;
    EXPECT_NE(
        std::string::npos,
        Tool({"show", "Inclusion", "--uuid", made.out.substr(0, 36), "--plain"}).out.find("child_class\tInterface\n"));
}

// The dry run lists the tree as the recursive delete walks it (each object
// once, the cycle ended) and deletes nothing; the delete then removes
// exactly those objects.
TEST_F(LifecycleVerbs, DeleteRecursivelyAndItsDryRun) {
    // Each object is listed once, the first time the walk meets it. eth1 appears under core-1 and
    // not again under core-2. From eth0 the walk reaches core-1 and then eth1, while eth0 under
    // core-1 is not repeated, giving 3 objects.
    MakeTree();
    const std::string tree =
        "Subnet net1\n"
        "  Router core-1\n"
        "    Interface eth0\n"
        "    Interface eth1\n"
        "  Router core-2\n"
        "(5 objects would be deleted)\n";
    // The cases run in order: the dry runs must leave all six objects in place before the real
    // recursive delete runs.
    RunCases({
        {{"delete", "Subnet", "net1", "-r", "--dry-run"}, 0, tree},
        {{"delete", "Subnet", "net1", "--recursive", "--dry-run", "--plain"},
         0,
         "0\tSubnet\tnet1\n1\tRouter\tcore-1\n2\tInterface\teth0\n2\tInterface\teth1\n1\tRouter\tcore-2\n"},
        {{"delete", "Router", "core-2", "--dry-run"}, 0, "Router core-2\n(1 object would be deleted)\n"},
        {{"delete", "Interface", "eth0", "-r", "--dry-run"},
         0,
         "Interface eth0\n  Router core-1\n    Interface eth1\n(3 objects would be deleted)\n"},
        {{"objects", "ManagedObject", "--recursive", "--plain"},
         0,
         "Interface\teth0\nInterface\teth1\nRouter\tcore-1\nRouter\tcore-2\nRouter\tedge-1\nSubnet\tnet1\n"},
        {{"delete", "Subnet", "net1", "-r"},
         0,
         "deleted Subnet net1 and every object included below it, with 6 inclusions\n"},
        {{"objects", "ManagedObject", "--recursive", "--plain"}, 0, "Router\tedge-1\n"},
        {{"check", "--plain"}, 0, ""},
        {{"delete", "Router", "edge-1", "--plain"}, 0, ""},
        {{"objects", "Router", "--plain"}, 0, ""},
        {{"delete", "Router", "edge-1"}, 1, "", "error 8: Invalid object: Router edge-1"},
        {{"delete", "StatusName", "Unmanaged"}, 0, "deleted StatusName Unmanaged\n"},
        {{"show", "StatusName", "Unmanaged"}, 1, "", "error 8: Invalid object: StatusName Unmanaged"},
    });
}

// Deleting one object removes the inclusions that name it, as parent or as
// child, and no other.
TEST_F(LifecycleVerbs, DeleteRemovesTheInclusionsOfTheObject) {
    // The inclusions are counted with direct SQL on the repository file, so this test cannot run
    // against a server.
    ZELEX_SKIP_ON_SERVER();
    MakeTree();
    RunCases({
        {{"delete", "Router", "core-2"}, 0, "deleted Router core-2, with 2 inclusions\n"},
        {{"check", "--plain"}, 0, ""},
        {{"children", "Subnet", "net1", "--plain"}, 0, "core-1\tRouter\n"},
        {{"parents", "Interface", "eth1", "--plain"}, 0, "core-1\tRouter\n"},
        {{"delete", "Router", "edge-1"}, 0, "deleted Router edge-1\n"},
    });
    // Deleting core-2 removed 2 of MakeTree's 6 inclusions, and edge-1 had none, so 4 rows remain.
    EXPECT_EQ("4", zelex_test::SqlValue(repo_, "SELECT count(*) FROM \"obj_Inclusion\""));
}

// A recursive delete by UUID, and of an object whose name another object
// shares (the deletion finds objects by name, so it is refused).
TEST_F(LifecycleVerbs, DeleteByUuid) {
    const std::string first = Create("Router", "r", {"ip_address=1"});
    const std::string second = Create("Router", "r", {"ip_address=2"});
    const std::string lone = Create("Router", "lone", {"ip_address=3"});
    Create("Interface", "i", {"if_index=1"});
    Include("Router", "lone", "Interface", "i");
    // The recursive delete is refused because first shares the name "r" with second. The plain
    // delete by UUID removes first alone, and lone, unique by name, can be deleted recursively
    // together with its interface i.
    RunCases({
        {{"delete", "Router", "--uuid", first, "-r"},
         1,
         "",
         "zelex delete: 2 Router objects are named \"r\": a recursive delete finds each object by its name"},
        {{"delete", "Router", "--uuid", first}, 0, "deleted Router " + first + "\n"},
        {{"objects", "Router", "--long", "--plain"}, 0, "r\t" + second + "\nlone\t" + lone + "\n"},
        {{"delete", "Router", "--uuid", lone, "-r", "--plain"}, 0, ""},
        {{"objects", "Interface", "--plain"}, 0, ""},
    });
}

TEST_F(LifecycleVerbs, StatusAndSeverity) {
    const std::string uuid = Create("Router", "r1", {"ip_address=1", "status_no=3", "severity=12"});
    // status_no 3 is named Warning and severity 6 Critical. Severity 12 has no name, so the plain
    // row ends with an empty field after the tab.
    RunCases({
        {{"status", "Router", "r1"}, 0, "STATUS  NAME\n3       Warning\n"},
        {{"status", "Router", "--uuid", uuid, "--plain"}, 0, "3\tWarning\n"},
        {{"severity", "Router", "r1", "--plain"}, 0, "12\t\n"},  // a number without a name
        {{"set", "Router", "r1", "severity=6"}, 0, "Router r1: severity set to \"6\"\n"},
        {{"severity", "Router", "r1"}, 0, "SEVERITY  NAME\n6         Critical\n"},
        {{"set", "Router", "r1", "severity=", "--plain"}, 0, ""},
        {{"severity", "Router", "r1"}, 1, "", "zelex severity: Router r1 has no value of \"severity\""},
        {{"status", "StatusName", "Major"}, 1, "", "zelex status: StatusName has no property \"status_no\""},
        {{"status", "Router", "r9"}, 1, "", "error 8: Invalid object: Router r9"},
    });
}

// check: a clean repository; inclusions left dangling by deleting objects'
// rows behind the tool's back; --fix removes exactly those.
TEST_F(LifecycleVerbs, CheckAndFix) {
    MakeTree();
    RunCases({
        {{"check"}, 0, repo_ + ": no problems found\n"},
        {{"check", "--plain"}, 0, ""},
    });
    // The --long --plain row starts "core-2\t", 7 characters, and the eth1 row starts "eth1\t", 5,
    // so substr takes the 36-character UUID after each.
    const std::string core2 = Tool({"objects", "Router", "name=core-2", "--long", "--plain"}).out.substr(7, 36);
    const std::string eth1 = Tool({"objects", "Interface", "name=eth1", "--long", "--plain"}).out.substr(5, 36);
    // Deleted through the store alone: the inclusions that name them stay.
    ASSERT_EQ(1, DeleteThroughTheStore("Router", "core-2"));
    ASSERT_EQ(1, DeleteThroughTheStore("Interface", "eth1"));
    const Result listed = Tool({"check", "--plain"});
    EXPECT_EQ(1, listed.status);
    EXPECT_EQ("zelex check: 3 problems found (--fix removes the dangling inclusions)\n", listed.err);
    // Creation order: net1 > core-2, core-1 > eth1, core-2 > eth1 (both ends).
    const std::regex rows("dangling\tInclusion [0-9a-f-]{36}\tchild Router " + core2 +
                          " does not exist\n"
                          "dangling\tInclusion [0-9a-f-]{36}\tchild Interface " +
                          eth1 +
                          " does not exist\n"
                          "dangling\tInclusion [0-9a-f-]{36}\tparent Router " +
                          core2 + " and child Interface " + eth1 + " do not exist\n");
    EXPECT_TRUE(std::regex_match(listed.out, rows)) << listed.out;

    const Result fixed = Tool({"check", "--fix"});
    // Only inclusions were dangling, and --fix removes them all, so this check exits 0, unlike a
    // check with a dangling link.
    EXPECT_EQ(0, fixed.status) << fixed.err;
    EXPECT_NE(std::string::npos, fixed.out.find("\nremoved  Inclusion ")) << fixed.out;
    EXPECT_NE(std::string::npos, fixed.out.find("\n(3 dangling inclusions removed)\n")) << fixed.out;
    RunCases({
        {{"check", "--plain"}, 0, ""},
        // The sound inclusions stay.
        {{"children", "Subnet", "net1", "--plain"}, 0, "core-1\tRouter\n"},
        {{"children", "Router", "core-1", "--plain"}, 0, "eth0\tInterface\n"},
        {{"parents", "Router", "core-1", "--plain"}, 0, "net1\tSubnet\neth0\tInterface\n"},
        {{"check", "extra", "words"}, 2, "", "zelex check: wrong number of arguments"},
    });
    const std::string inclusions = Tool({"objects", "Inclusion", "--plain"}).out;
    // The three sound inclusions remain: net1 to core-1, core-1 to eth0 and eth0 to core-1.
    EXPECT_EQ(3, std::count(inclusions.begin(), inclusions.end(), '\n')) << inclusions;
}

}  // namespace
