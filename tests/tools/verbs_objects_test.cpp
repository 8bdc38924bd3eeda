// The zelex tool's object and ILP verbs, run as a user would, on a
// repository made from the sample network schema.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_run.h"
#include "zelex.h"

namespace {

using Result = tool_test::ToolRun;

// Runs the tool with `args` on `repo`.
Result Tool(const std::string &repo, std::vector<std::string> args) {
    args.push_back("--repo");
    args.push_back(repo);
    return tool_test::Zelex(args);
}

class ObjectVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        repo_ = (dir_ / "network.zrep").string();
        ASSERT_EQ(0, ZELRV_Repository_Create(repo_.c_str()));
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repository = nullptr;
        ASSERT_EQ(0, ZELRV_Kernel_Start("tool-test", &kernel, 0));
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel, repo_.c_str(), &repository, nullptr, nullptr));
        char error[256] = "";
        ASSERT_EQ(0, ZELRV_Schema_LoadFile(repository, tool_test::SampleSchema().c_str(), error, sizeof error)) << error;
        struct Router {
            const char *name;
            const char *ip;
            const char *vendor;
        } routers[] = {{"core-1", "10.0.0.1", "Acme"}, {"core-2", "10.0.0.2", "Acme"}, {"edge-1", "10.9.0.1", "Bolt"}};
        unsigned char n = 1;
        for (const Router &r : routers) {
            ZELRV_PropertyList *list = nullptr;
            ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 4));
            const unsigned char uuid[16] = {n++};
            ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(r.name)), r.name, 0);
            ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(r.ip)), r.ip, 0);
            ZELRV_PropertyList_Add(list, "vendor", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(r.vendor)),
                                   r.vendor, 0);
            EXPECT_EQ(0, ZELRV_Object_Create(repository, "Router", list));
            ZELRV_PropertyList_Free(&list);
        }
        ZELRV_Repository_Disconnect(&repository);
        ZELRV_Kernel_Stop(&kernel);
    }

    zelex_test::TempDir dir_;
    std::string repo_;
};

TEST_F(ObjectVerbs, ListObjects) {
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
        {{"objects", "Switch"}, 0, "NAME\n(0 objects)\n"},
        {{"objects", "Router", "device_uuid=zz"}, 1, "", "error 16: No match: Router"},  // not an ILP of Router
        {{"objects", "Nowhere"}, 1, "", "error 10: Invalid class: Nowhere"},
        {{"objects", "Router", "vendor"}, 2, "", "zelex objects: expected PROP=VALUE, got \"vendor\""},
        {{"objects"}, 2, "", "zelex objects: wrong number of arguments"},
    };
    for (const Case &c : cases) {
        std::string label;
        for (const std::string &a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        const Result r = Tool(repo_, c.args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err.substr(0, r.err.find('\n')));
    }
}

TEST_F(ObjectVerbs, ShowGetAndSetAProperty) {
    Result r = Tool(repo_, {"get", "Router", "core-1", "vendor", "--plain"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Acme\n", r.out);

    r = Tool(repo_, {"set", "Router", "core-1", "as_number=-42", "location=Lab 3", "--plain"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("-42\n", Tool(repo_, {"get", "Router", "core-1", "as_number", "--plain"}).out);
    EXPECT_EQ("PROPERTY  VALUE\nlocation  Lab 3\n", Tool(repo_, {"get", "Router", "core-1", "location"}).out);

    r = Tool(repo_, {"show", "Router", "core-1", "--plain"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0u, r.out.find("uuid=01000000-0000-0000-0000-000000000000\nname=core-1\nlabel=\nalarmset_name=\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nvendor=Acme\n"));
    EXPECT_NE(std::string::npos, r.out.find("\nas_number=-42\n"));
    EXPECT_NE(std::string::npos, r.out.find("\nrouting_protocol=ospf\n"));

    r = Tool(repo_, {"show", "Router", "core-1"});
    EXPECT_EQ(0u, r.out.find("PROPERTY          VALUE\nuuid              01000000-")) << r.out;

    const struct {
        std::vector<std::string> args;
        int status;
        const char *err;  // the first line on stderr
        const char *out = "";
    } failures[] = {
        {{"show", "Router", "missing"}, 1, "error 8: Invalid object: Router missing"},
        {{"get", "Router", "missing", "vendor"}, 1, "error 8: Invalid object: Router missing vendor"},
        {{"set", "Router", "missing", "vendor=x"}, 1, "error 16: No match: Router missing vendor"},
        {{"set", "Router", "core-1", "uuid=bad"}, 1, "error 33: Datatype invalid: Router core-1 uuid"},
        // the values before the failing one are set
        {{"set", "Router", "core-1", "in_service=x", "device_uuid=bad"}, 1,
         "error 16: No match: Router core-1 device_uuid", "Router core-1: in_service set to \"x\"\n"},
        {{"set", "Router", "core-1"}, 2, "zelex set: wrong number of arguments"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.args[0] + " " + f.args.back());
        r = Tool(repo_, f.args);
        EXPECT_EQ(f.status, r.status);
        EXPECT_EQ(f.out, r.out);
        EXPECT_EQ(f.err, r.err.substr(0, r.err.find('\n')));
    }
}

TEST_F(ObjectVerbs, ListAndChangeIlpDefaults) {
    Result r = Tool(repo_, {"ilps", "Switch", "--plain"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0u, r.out.find("uuid\nname\nlabel\n"));
    EXPECT_NE(std::string::npos, r.out.find("\nport_count\nstackable\n"));

    r = Tool(repo_, {"ilp-default", "Switch", "port_count=48", "--plain"});
    EXPECT_EQ(0, r.status);
    r = Tool(repo_, {"ilps", "Switch"});
    EXPECT_EQ(0u, r.out.find("NAME              TYPE    LENGTH  REQUIRED  DEFAULT\nuuid              uuid    16      yes       -\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\nport_count        long    4       no        48\n")) << r.out;
    EXPECT_EQ(1, Tool(repo_, {"ilp-default", "Switch", "undefined=1"}).status);
    EXPECT_EQ(1, Tool(repo_, {"ilps", "Nowhere"}).status);
}

}  // namespace
