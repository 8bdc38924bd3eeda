// The class verbs of the zelex tool, run as a user would on a repository made
// from the sample schema.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/server.h"
#include "support/sql.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace {

using tool_test::ToolRun;
using tool_test::Zelex;

class ClassVerbs : public ::testing::Test {
protected:
    // SetUp builds a fresh repository from the sample schema in this test's own temporary
    // directory; the ASSERT stops the test before any verb runs if init fails.
    void SetUp() override { ASSERT_EQ(0, Zelex({"init", repo_, "--schema", tool_test::SampleSchema()}).status); }
    // Verb takes its arguments by value and appends "--repo PATH" after them, so each case's table
    // entry stays unchanged and any options in it come before --repo.
    ToolRun Verb(std::vector<std::string> args) {
        args.push_back("--repo");
        args.push_back(repo_);
        return Zelex(args);
    }

    // Members initialise in declaration order, so dir_ must precede name_ and name_ must precede
    // repo_; reordering them would build the path from an unset directory.
    zelex_test::TempDir dir_;
    zelex_test::TestRepositoryName name_{dir_ / "network.zrep"};
    std::string repo_ = name_.str();
};

// --plain gives one CLASS<tab>SUPERCLASS record a line. --all includes the named class itself.
// --leaves gives only classes without subclasses, and a class with none counts as its own leaf
// (Router). --tree --plain prints DEPTH<tab>CLASS, and the table form ends with a count line.
TEST_F(ClassVerbs, ListsSubclasses) {
    const struct {
        std::vector<std::string> args;
        const char *out;
    } cases[] = {
        // --plain: CLASS<tab>SUPERCLASS records, an empty field for none.
        {{"subclasses", "NetworkDevice", "--plain"},
         "Router\tNetworkDevice\nServer\tNetworkDevice\nSwitch\tNetworkDevice\n"},
        {{"subclasses", "ManagedObject", "--all", "--plain"},
         "ManagedObject\t\nInterface\tManagedObject\nNetworkDevice\tManagedObject\nRouter\tNetworkDevice\n"
         "Server\tNetworkDevice\nSwitch\tNetworkDevice\nSubnet\tManagedObject\n"},
        {{"subclasses", "ManagedObject", "--leaves", "--plain"},
         "Interface\tManagedObject\nRouter\tNetworkDevice\nServer\tNetworkDevice\nSwitch\tNetworkDevice\n"
         "Subnet\tManagedObject\n"},
        {{"subclasses", "Router", "--plain"}, ""},
        {{"subclasses", "Router", "--leaves", "--plain"}, "Router\tNetworkDevice\n"},
        {{"subclasses", "ManagedObject", "--tree"},
         "CLASS\nManagedObject\n  Interface\n  NetworkDevice\n    Router\n    Server\n    Switch\n  Subnet\n"},
        {{"subclasses", "NetworkDevice", "--tree", "--plain"}, "0\tNetworkDevice\n1\tRouter\n1\tServer\n1\tSwitch\n"},
        {{"subclasses", "Router", "--tree", "--plain"}, "0\tRouter\n"},
        {{"subclasses", "NetworkDevice"},
         "CLASS   SUPERCLASS\n"
         "Router  NetworkDevice\n"
         "Server  NetworkDevice\n"
         "Switch  NetworkDevice\n"
         "(3 classes)\n"},
    };
    for (const auto &c : cases) {
        // The trace names the verb and class, e.g. "subclasses NetworkDevice", so a failure shows
        // which table row it came from.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ToolRun run = Verb(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

// After the update, NetworkDevice's superclass is Router and Router's is NetworkDevice. The walks
// must still end with each class printed once. From Router the tree is Router, then NetworkDevice
// at depth 1, then Server and Switch at depth 2, and Router is not repeated under NetworkDevice.
TEST_F(ClassVerbs, SubclassWalksEndInADamagedCycle) {
    // The damage is made with direct SQL on the repository file, so this test cannot run against a
    // server.
    ZELEX_SKIP_ON_SERVER();
    // NetworkDevice made a subclass of its own subclass Router.
    ASSERT_EQ("", zelex_test::SqlValue(repo_,
                                       "UPDATE class SET super_id = (SELECT id FROM class WHERE name = 'Router') "
                                       "WHERE name = 'NetworkDevice'"));
    const struct {
        std::vector<std::string> args;
        const char *out;
    } cases[] = {
        {{"subclasses", "NetworkDevice", "--tree", "--plain"}, "0\tNetworkDevice\n1\tRouter\n1\tServer\n1\tSwitch\n"},
        {{"subclasses", "Router", "--tree", "--plain"}, "0\tRouter\n1\tNetworkDevice\n2\tServer\n2\tSwitch\n"},
        {{"subclasses", "NetworkDevice", "--leaves", "--plain"}, "Server\tNetworkDevice\nSwitch\tNetworkDevice\n"},
    };
    for (const auto &c : cases) {
        // args[1] and args[2] are the class and the first option, the parts that differ between
        // these cases.
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        ToolRun run = Verb(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// Class-level property rows are NAME, TYPE, LENGTH, VALUE; the inherited super_class_name comes
// first.
TEST_F(ClassVerbs, GetsAndSetsClassLevelProperties) {
    EXPECT_EQ(Verb({"clps", "Router", "--plain"}).out,
              "super_class_name\tstring\t30\tNetworkDevice\n"
              "description\tstring\t255\tA device with an address on the network\n"
              "icon\tstring\t64\trouter\n");
    EXPECT_EQ(Verb({"clp-get", "Router", "icon", "--plain"}).out, "router\n");
    // Both assignments go in one call, and each is reported on its own line in the order given.
    ToolRun set = Verb({"clp-set", "Router", "icon=core-router", "description=Routes packets"});
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.out, "Router: icon set to \"core-router\"\nRouter: description set to \"Routes packets\"\n");
    EXPECT_EQ(Verb({"clps", "Router"}).out,
              "NAME              TYPE    LENGTH  VALUE\n"
              "super_class_name  string  30      NetworkDevice\n"
              "description       string  255     Routes packets\n"
              "icon              string  64      core-router\n");
    // All or nothing: one bad value changes none; an empty value clears.
    ToolRun bad = Verb({"clp-set", "Router", "icon=x", "description=" + std::string(256, 'd')});
    EXPECT_EQ(bad.status, 1);
    // The limit in the message comes from the property's LENGTH column, 255 for description; 256
    // 'd's is one over.
    EXPECT_EQ(bad.err, "zelex clp-set: description: longer than 255 characters (string)\n");
    EXPECT_EQ(Verb({"clp-get", "Router", "icon", "--plain"}).out, "core-router\n");
    // "icon=" with an empty value is accepted (status 0) and leaves the property empty, so get
    // prints a bare newline.
    EXPECT_EQ(Verb({"clp-set", "Router", "icon=", "--plain"}).status, 0);
    EXPECT_EQ(Verb({"clp-get", "Router", "icon", "--plain"}).out, "\n");
    // The superclass keeps its own values.
    EXPECT_EQ(Verb({"clp-get", "NetworkDevice", "icon", "--plain"}).out, "device\n");
}

// A failed call prints "error N: text: what" on stderr and exits with 1; a
// usage error names the verb's problem and its usage and exits with 2.
TEST_F(ClassVerbs, Failures) {
    // Each case gives the expected exit status and only the first line of stderr; usage errors
    // (status 2) print more lines after it.
    const struct {
        std::vector<std::string> args;
        int status;
        const char *err;  // the first line on stderr
    } cases[] = {
        {{"subclasses", "Nowhere"}, 1, "error 10: Invalid class: Nowhere"},
        {{"subclasses", "Router", "--all", "--leaves"}, 2, "zelex subclasses: --all and --leaves exclude each other"},
        {{"subclasses"}, 2, "zelex subclasses: wrong number of arguments"},
        {{"subclasses", "Router", "--deep"}, 2, "zelex subclasses: unknown option --deep"},
        {{"clps", "Nowhere"}, 1, "error 10: Invalid class: Nowhere"},
        {{"clp-get", "Router", "nothing"}, 1, "zelex clp-get: Router has no class-level property \"nothing\""},
        {{"clp-set", "Router", "super_class_name=Link"},
         1,
         "zelex clp-set: super_class_name: set when the class is made, cannot be changed"},
        {{"subclasses", "Router", "--tree", "--all"}, 2, "zelex subclasses: --tree lists the whole subtree alone"},
        {{"clp-set", "Router", "icon"}, 2, "zelex clp-set: expected PROP=VALUE, got \"icon\""},
        {{"clp-set", "Router", "nothing=1"}, 1, "zelex clp-set: Router has no class-level property \"nothing\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        ToolRun run = Verb(c.args);
        EXPECT_EQ(run.status, c.status);
        // A failing verb prints nothing on stdout, whatever its status.
        EXPECT_EQ(run.out, "");
        // find returns npos when there is no newline, and substr then takes the whole of err.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
        if (c.status == 2) {
            // Usage errors must also print a line starting "usage: zelex VERB ", after a newline.
            EXPECT_NE(run.err.find("\nusage: zelex " + c.args[0] + " "), std::string::npos);
        }
    }
}

}  // namespace
