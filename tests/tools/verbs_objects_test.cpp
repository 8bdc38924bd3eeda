// The zelex tool's object and ILP verbs, run as a user would, on a
// repository made from the sample network schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/server.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"
#include "zelex.h"

namespace {

using Result = tool_test::ToolRun;

// Runs the tool with `args` on `repo`.
Result Tool(const std::string &repo, std::vector<std::string> args) {
    // The repository is appended as a trailing --repo option, so each case's argument list holds
    // only the verb and its own words.
    args.push_back("--repo");
    args.push_back(repo);
    return tool_test::Zelex(args);
}

// Each test gets a fresh repository in its own temporary folder, loaded with the sample schema and
// holding three Routers.
class ObjectVerbs : public ::testing::Test {
protected:
    // The repository is filled through the library rather than the tool, and the repository and
    // kernel are closed again before the test body runs, so every tool run opens the repository on
    // its own.
    void SetUp() override {
        repo_ = name_.str();
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_EQ(0, ZELRV_Repository_Create(repo_.c_str()));
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repository = nullptr;
        ASSERT_EQ(0, ZELRV_Kernel_Start("tool-test", &kernel, 0));
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel, repo_.c_str(), &repository, nullptr, nullptr));
        // The buffer starts empty, so the message streamed on failure is empty if the load writes
        // none.
        char error[256] = "";
        ASSERT_EQ(0, ZELRV_Schema_LoadFile(repository, tool_test::SampleSchema().c_str(), error, sizeof error))
            << error;
        struct Router {
            const char *name;
            const char *ip;
            const char *vendor;
        } routers[] = {{"core-1", "10.0.0.1", "Acme"}, {"core-2", "10.0.0.2", "Acme"}, {"edge-1", "10.9.0.1", "Bolt"}};
        // n runs 1, 2, 3, giving core-1, core-2 and edge-1 UUIDs whose first byte is 1, 2 or 3 and
        // whose other bytes are zero; the tests expect these as 01000000-..., 02000000-... and
        // 03000000-....
        unsigned char n = 1;
        for (const Router &r : routers) {
            ZELRV_PropertyList *list = nullptr;
            ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 4));
            // Only the first element is given, so the remaining fifteen bytes are
            // zero-initialised.
            const unsigned char uuid[16] = {n++};
            ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            // Each length is the string's byte count from strlen, which excludes the terminator.
            ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(r.name)), r.name,
                                   0);
            ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(r.ip)), r.ip,
                                   0);
            ZELRV_PropertyList_Add(list, "vendor", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(r.vendor)),
                                   r.vendor, 0);
            // EXPECT rather than ASSERT keeps the loop going, so the list is still freed when a
            // create fails.
            EXPECT_EQ(0, ZELRV_Object_Create(repository, "Router", list));
            ZELRV_PropertyList_Free(&list);
        }
        // The repository was connected through the kernel, so it is disconnected before the kernel
        // is stopped.
        ZELRV_Repository_Disconnect(&repository);
        ZELRV_Kernel_Stop(&kernel);
    }

    // Routers bulk-<first>... (five digits), `count` of them, of vendor
    // "Bulk", made in one batch.
    void AddRouters(int first, int count) {
        // This opens the repository the same way SetUp does, but wraps every create in one batch.
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repository = nullptr;
        ASSERT_EQ(0, ZELRV_Kernel_Start("tool-test", &kernel, 0));
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel, repo_.c_str(), &repository, nullptr, nullptr));
        ASSERT_EQ(0, ZELRV_Repository_BeginBatch(repository));
        for (int i = first; i < first + count; ++i) {
            char name[24];
            // For example, i = 42 gives "bulk-00042", which is ten characters; the fixed length 10
            // passed below holds only while i has at most five digits.
            std::snprintf(name, sizeof name, "bulk-%05d", i);
            // The first byte 0xb0, followed by the bytes of i, keeps these UUIDs distinct from
            // each other and from the fixture's, whose first byte is 1 to 3.
            unsigned char uuid[16] = {0xb0};
            std::memcpy(uuid + 1, &i, sizeof i);
            ZELRV_PropertyList *list = nullptr;
            ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 4));
            ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 10, name, 0);
            ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 8, "10.1.0.1", 0);
            ZELRV_PropertyList_Add(list, "vendor", ZELRV_TYPE_STRING, 4, "Bulk", 0);
            EXPECT_EQ(0, ZELRV_Object_Create(repository, "Router", list));
            ZELRV_PropertyList_Free(&list);
        }
        // The batch is closed before disconnecting, and the result is checked, so a failed batch
        // is reported.
        EXPECT_EQ(0, ZELRV_Repository_EndBatch(repository, 1));
        ZELRV_Repository_Disconnect(&repository);
        ZELRV_Kernel_Stop(&kernel);
    }

    // dir_ is declared before name_, so the folder exists before name_ is built from a path inside
    // it.
    zelex_test::TempDir dir_;
    zelex_test::TestRepositoryName name_{dir_ / "network.zrep"};
    // This is set from name_ in SetUp and passed to every tool run.
    std::string repo_;
};

TEST_F(ObjectVerbs, ListObjects) {
    // Error cases expect empty stdout. Usage mistakes exit 2, and bad values, properties or
    // classes exit 1; the table form adds a NAME header and a count line, which uses "object" for
    // one and "objects" otherwise.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err = "";  // the first line on stderr
    } cases[] = {
        {{"objects", "Router", "--plain"}, 0, "core-1\ncore-2\nedge-1\n"},
        {{"objects", "Router", "vendor=Acme", "--plain"}, 0, "core-1\ncore-2\n"},
        {{"objects", "Router", "vendor=Acme", "ip_address=10.0.0.2", "--plain"}, 0, "core-2\n"},
        {{"objects", "Router", "as_number=", "--plain"}, 0, "core-1\ncore-2\nedge-1\n"},  // no value
        {{"objects", "Router", "vendor=None", "--plain"}, 0, ""},
        {{"objects", "Router", "--classes", "--plain"}, 0, "Router\nRouter\nRouter\n"},
        {{"objects", "Router", "vendor=Bolt"}, 0, "NAME\nedge-1\n(1 object)\n"},
        {{"objects", "Router", "vendor=Bolt", "--long"},
         0,
         "NAME    UUID\nedge-1  03000000-0000-0000-0000-000000000000\n(1 object)\n"},
        {{"objects", "Router", "vendor=Bolt", "--long", "--plain"},
         0,
         "edge-1\t03000000-0000-0000-0000-000000000000\n"},
        {{"objects", "Switch"}, 0, "NAME\n(0 objects)\n"},
        // --recursive: the class and every class below it.
        {{"objects", "NetworkDevice", "--plain"}, 0, ""},
        {{"objects", "NetworkDevice", "vendor=Acme", "--recursive", "--plain"}, 0, "Router\tcore-1\nRouter\tcore-2\n"},
        {{"objects", "ManagedObject", "--recursive"},
         0,
         "CLASS   NAME\nRouter  core-1\nRouter  core-2\nRouter  edge-1\n(3 objects)\n"},
        {{"objects", "Router", "as_number=x"}, 1, "", "zelex objects: as_number: \"x\" is not an integer (long)"},
        {{"objects", "Router", "device_uuid=zz"}, 1, "", "zelex objects: Router has no property \"device_uuid\""},
        {{"objects", "Nowhere"}, 1, "", "error 10: Invalid class: Nowhere"},
        {{"objects", "Router", "vendor"}, 2, "", "zelex objects: expected PROP=VALUE, got \"vendor\""},
        {{"objects"}, 2, "", "zelex objects: wrong number of arguments"},
    };
    // The trace label joins the arguments with spaces, so a failing case shows its command line.
    for (const Case &c : cases) {
        std::string label;
        for (const std::string &a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        const Result r = Tool(repo_, c.args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.out, r.out);
        // When stderr has no newline, find gives npos and substr keeps the whole string; an empty
        // stderr compares as "".
        EXPECT_EQ(c.err, r.err.substr(0, r.err.find('\n')));
    }
}

// Lists are read a page of 10,000 objects at a time: a class of exactly one
// page and one of a page and one object are listed whole, each object once,
// in creation order, in every output form and with criteria.
TEST_F(ObjectVerbs, ListsLongerThanAPage) {
    // added counts the bulk routers created so far. The first pass (total 10000) makes 9997 of
    // them, bulk-00001..bulk-09997; the second (total 10001) makes just one more, bulk-09998.
    int added = 0;
    for (const int total : {10000, 10001}) {
        SCOPED_TRACE(total);
        const int more = total - 3 - added;  // three routers come with the fixture
        AddRouters(added + 1, more);
        added += more;
        // The name is padded to five digits as AddRouters' %05d does: added = 9997 gives "bulk-" +
        // "0" + "9997".
        const std::string last = "bulk-" + std::string(5 - std::to_string(added).size(), '0') + std::to_string(added);

        Result r = Tool(repo_, {"objects", "Router", "--plain"});
        ASSERT_EQ(0, r.status) << r.err;
        std::istringstream lines(r.out);
        // A set of names makes any object listed twice shrink the count, so its size equals total
        // only when each router appears exactly once.
        std::set<std::string> names;
        std::string line, first, previous;
        for (int i = 0; std::getline(lines, line); ++i) {
            if (i == 0) first = line;
            names.insert(line);
            previous = line;
        }
        EXPECT_EQ(static_cast<std::size_t>(total), names.size());
        // The first line is a fixture router and the last is the newest bulk router, which checks
        // creation order across the page boundary.
        EXPECT_EQ("core-1", first);
        EXPECT_EQ(last, previous);

        r = Tool(repo_, {"objects", "Router", "vendor=Bulk", "--long"});
        // The count line is the text from the last '('; vendor=Bulk excludes the three fixture
        // routers, so the count is added rather than total.
        EXPECT_EQ("(" + std::to_string(added) + " objects)\n", r.out.substr(r.out.rfind('(')));
        // The NAME column is as wide as "bulk-00001" (10) plus two spaces, which gives 12
        // characters before UUID.
        EXPECT_EQ(0u, r.out.find("NAME        UUID\nbulk-00001  ")) << r.out.substr(0, 80);

        // ManagedObject with --recursive reaches every Router, so the JSON array holds all total
        // objects.
        r = Tool(repo_, {"objects", "ManagedObject", "--recursive", "--json"});
        ASSERT_EQ(0, r.status) << r.err;
        const nlohmann::json objects = nlohmann::json::parse(r.out);
        ASSERT_EQ(static_cast<std::size_t>(total), objects.size());
        EXPECT_EQ("Router", objects.back()["class"]);
        EXPECT_EQ(last, objects.back()["name"]);
        // 36 is the hyphenated UUID form: 32 hex digits and 4 hyphens.
        EXPECT_EQ(36u, objects.back()["uuid"].get<std::string>().size());
    }
}

// The system classes are classes like the others: the object verbs work on
// them, by name (StatusName has no UUIDs) or by UUID (Inclusion has no names).
TEST_F(ObjectVerbs, SystemClasses) {
    Result r = Tool(repo_, {"show", "StatusName", "Critical", "--plain"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("number\t6\nname\tCritical\n", r.out);
    // StatusName objects are named, so set renames one by its name.
    EXPECT_EQ(0, Tool(repo_, {"set", "StatusName", "Critical", "name=Urgent", "--plain"}).status);
    // The renamed object keeps its number and is now found under its new name.
    EXPECT_EQ("6\n", Tool(repo_, {"get", "StatusName", "Urgent", "number", "--plain"}).out);
    // Inclusion objects have no names, so the listing's only column is UUID.
    EXPECT_EQ("UUID\n(0 objects)\n", Tool(repo_, {"objects", "Inclusion"}).out);
    r = Tool(repo_, {"show", "StatusName", "--uuid", "0"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("zelex show: StatusName objects have no UUID: name the object instead\n", r.err);
    r = Tool(repo_, {"show", "Inclusion", "x"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("zelex show: Inclusion objects have no name: give --uuid UUID instead\n", r.err);
}

TEST_F(ObjectVerbs, ShowGetAndSetAProperty) {
    Result r = Tool(repo_, {"get", "Router", "core-1", "vendor", "--plain"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Acme\n", r.out);

    // Two assignments are given in one set, and a successful set prints nothing.
    r = Tool(repo_, {"set", "Router", "core-1", "as_number=-42", "location=Lab 3", "--plain"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("-42\n", Tool(repo_, {"get", "Router", "core-1", "as_number", "--plain"}).out);
    // Without --plain, get prints a PROPERTY/VALUE table, and a value containing a space is
    // printed as it is.
    EXPECT_EQ("PROPERTY  VALUE\nlocation  Lab 3\n", Tool(repo_, {"get", "Router", "core-1", "location"}).out);

    r = Tool(repo_, {"show", "Router", "core-1", "--plain"});
    EXPECT_EQ(0, r.status);
    // The plain form of show starts with uuid, name, label and class_name in that order; label was
    // never set and prints empty.
    EXPECT_EQ(0u, r.out.find("uuid\t01000000-0000-0000-0000-000000000000\nname\tcore-1\nlabel\t\nclass_name\tRouter\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nvendor\tAcme\n"));
    EXPECT_NE(std::string::npos, r.out.find("\nas_number\t-42\n"));
    // Neither the fixture nor this test set routing_protocol, yet show prints a value for it.
    EXPECT_NE(std::string::npos, r.out.find("\nrouting_protocol\tospf\n"));

    r = Tool(repo_, {"show", "Router", "core-1"});
    // The table pads the PROPERTY column to 18 characters.
    EXPECT_EQ(0u, r.out.find("PROPERTY          VALUE\nuuid              01000000-")) << r.out;
    // By UUID, the OBJECT word left out.
    r = Tool(repo_, {"show", "Router", "--uuid", "02000000-0000-0000-0000-000000000000", "--plain"});
    // The stream shows stderr if the lookup by UUID fails.
    EXPECT_NE(std::string::npos, r.out.find("\nname\tcore-2\n")) << r.err;
}

// Plain output is one record a line: tabs, newlines and backslashes in
// values are escaped, doubles read back to the same value, and a name with
// a comma stays one record.
TEST_F(ObjectVerbs, PlainOutputKeepsRecordsWhole) {
    EXPECT_EQ(
        0, Tool(repo_, {"set", "Router", "core-1", "name=a,b", "location=x\ty\nz\\w", "uptime_seconds=1e-9"}).status);
    // The renamed router stays first in creation order, and its comma does not split it into two
    // lines.
    EXPECT_EQ("a,b\ncore-2\nedge-1\n", Tool(repo_, {"objects", "Router", "--plain"}).out);
    const Result r = Tool(repo_, {"show", "Router", "a,b", "--plain"});
    // In plain output a tab, a newline and a backslash become \t, \n and \\, so the record stays
    // on one line.
    EXPECT_NE(std::string::npos, r.out.find("\nlocation\tx\\ty\\nz\\\\w\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nuptime_seconds\t1e-09\n")) << r.out;
    // The comma operator runs the set first and discards its result; only the get's output is
    // compared.
    EXPECT_EQ("0.1\n", (Tool(repo_, {"set", "Router", "a,b", "uptime_seconds=0.1"}),
                        Tool(repo_, {"get", "Router", "a,b", "uptime_seconds", "--plain"}).out));
    EXPECT_EQ("x\\ty\\nz\\\\w\n", Tool(repo_, {"get", "Router", "a,b", "location", "--plain"}).out);
}

// Two objects with one name: every verb that names one object refuses the
// name, says how many share it and how to pick one; --uuid picks it.
TEST_F(ObjectVerbs, AmbiguousNames) {
    // Renaming core-2 to core-1 leaves two Routers with one name.
    ASSERT_EQ(0, Tool(repo_, {"set", "Router", "core-2", "name=core-1"}).status);
    const std::string refusal =
        "2 Router objects are named \"core-1\"; name one with --uuid UUID (\"zelex objects Router --long\" shows "
        "their UUIDs)\n";
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"show", "Router", "core-1"},
                                               {"get", "Router", "core-1", "vendor"},
                                               {"set", "Router", "core-1", "location=x"}}) {
        SCOPED_TRACE(args[0]);
        const Result r = Tool(repo_, args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("zelex " + args[0] + ": " + refusal, r.err);
        EXPECT_EQ("", r.out);
    }
    // No router has location x, so the refused set wrote nothing.
    EXPECT_EQ("", Tool(repo_, {"objects", "Router", "location=x", "--plain"}).out);  // the refused set changed none
    // This is core-2's UUID (first byte 2 from the fixture).
    const std::string second = "02000000-0000-0000-0000-000000000000";
    EXPECT_EQ(0, Tool(repo_, {"set", "Router", "--uuid", second, "location=x"}).status);
    // Only the object picked by UUID got location x; its name is now core-1.
    EXPECT_EQ("core-1\t" + second + "\n", Tool(repo_, {"objects", "Router", "location=x", "--long", "--plain"}).out);
    EXPECT_EQ("x\n", Tool(repo_, {"get", "Router", "--uuid", second, "location", "--plain"}).out);

    const Result bad = Tool(repo_, {"show", "Router", "--uuid", "nope"});
    // A malformed UUID is a usage error (status 2), while a well-formed UUID that matches no
    // object is status 1.
    EXPECT_EQ(2, bad.status);
    EXPECT_EQ(0u, bad.err.find("zelex show: --uuid: \"nope\" is not a UUID")) << bad.err;
    EXPECT_EQ(1, Tool(repo_, {"show", "Router", "--uuid", "09000000-0000-0000-0000-000000000000"}).status);
    // Giving both a name and --uuid is a usage error.
    EXPECT_EQ(2, Tool(repo_, {"show", "Router", "core-1", "--uuid", second}).status);  // one or the other
}

// Values are checked against the property's type and length before
// anything is written; one bad value refuses the whole command.
TEST_F(ObjectVerbs, BadValuesChangeNothing) {
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"set", "Router", "core-1", "as_number=abc"}, "zelex set: as_number: \"abc\" is not an integer (long)"},
        {{"set", "Router", "core-1", "as_number=99999999999"},
         "zelex set: as_number: 99999999999 is out of range (-2147483648..2147483647) (long)"},
        {{"set", "Router", "core-1", "as_number=12x"}, "zelex set: as_number: \"12x\" is not an integer (long)"},
        {{"set", "Router", "core-1", "uptime_seconds=fast"},
         "zelex set: uptime_seconds: \"fast\" is not a number (double)"},
        {{"set", "Router", "core-1", "uptime_seconds=nan"},
         "zelex set: uptime_seconds: \"nan\" is not a number (double)"},
        {{"set", "Router", "core-1", "uuid=bad"}, "zelex set: uuid: \"bad\" is not a UUID (uuid)"},
        {{"set", "Router", "core-1", "mac_address=" + std::string(18, 'a')},
         "zelex set: mac_address: longer than 17 characters (string)"},
        {{"set", "Router", "core-1", "date_ins=yesterday"},
         "zelex set: date_ins: kept by the repository, cannot be set"},
        {{"set", "Router", "core-1", "location=x", "device_uuid=bad"},
         "zelex set: Router has no property \"device_uuid\""},
        {{"set", "Router", "core-1", "location=x", "in_service=x"},
         "zelex set: in_service: \"x\" is not an integer (flag)"},
        {{"get", "Router", "core-1", "device_uuid"}, "zelex get: Router has no property \"device_uuid\""},
        {{"ilp-default", "Router", "as_number=abc"}, "zelex ilp-default: as_number: \"abc\" is not an integer (long)"},
        {{"ilp-default", "Router", "undefined=1"}, "zelex ilp-default: Router has no property \"undefined\""},
        {{"show", "Router", "missing"}, "error 8: Invalid object: Router missing"},
        {{"set", "Router", "missing", "vendor=x"}, "error 8: Invalid object: Router missing"},
    };
    // Snapshots of core-1 and of the Router defaults, compared after every refused command.
    const std::string before = Tool(repo_, {"show", "Router", "core-1", "--plain"}).out;
    const std::string defaults = Tool(repo_, {"ilps", "Router", "--plain"}).out;
    // Each case must fail with status 1, print nothing on stdout, and match on the first stderr
    // line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Result r = Tool(repo_, c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err.substr(0, r.err.find('\n')));
    }
    // Cases such as "location=x" followed by a bad property prove that the valid assignment was
    // not written either.
    EXPECT_EQ(before, Tool(repo_, {"show", "Router", "core-1", "--plain"}).out);
    EXPECT_EQ(defaults, Tool(repo_, {"ilps", "Router", "--plain"}).out);

    // A required property cannot be cleared: the one update fails whole.
    const Result required = Tool(repo_, {"set", "Router", "core-1", "location=y", "ip_address="});
    EXPECT_EQ(1, required.status);
    EXPECT_EQ(before, Tool(repo_, {"show", "Router", "core-1", "--plain"}).out);
    // set with no assignment is a usage error.
    EXPECT_EQ(2, Tool(repo_, {"set", "Router", "core-1"}).status);
}

TEST_F(ObjectVerbs, ListAndChangeIlpDefaults) {
    Result r = Tool(repo_, {"ilps", "Switch", "--plain"});
    EXPECT_EQ(0, r.status);
    // The plain columns are name, type, length, required and default; a property with no default
    // ends in an empty field.
    EXPECT_EQ(0u, r.out.find("uuid\tuuid\t16\tyes\t\nname\tstring\t")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nport_count\tlong\t4\tno\t24\nstackable\tflag\t4\tno\t0\n"));

    r = Tool(repo_, {"ilp-default", "Switch", "port_count=48", "stackable=1", "--plain"});
    EXPECT_EQ(0, r.status);
    r = Tool(repo_, {"ilps", "Switch"});
    EXPECT_EQ(
        0u, r.out.find(
                "NAME              TYPE    LENGTH  REQUIRED  DEFAULT\nuuid              uuid    16      yes       -\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nport_count        long    4       no        48\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nstackable         flag    4       no        1\n")) << r.out;
    // One bad default refuses them all.
    EXPECT_EQ(1, Tool(repo_, {"ilp-default", "Switch", "port_count=12", "stackable=maybe"}).status);
    EXPECT_NE(std::string::npos,
              Tool(repo_, {"ilps", "Switch", "--plain"}).out.find("\nport_count\tlong\t4\tno\t48\n"));
    EXPECT_EQ(1, Tool(repo_, {"ilps", "Nowhere"}).status);
}

}  // namespace
