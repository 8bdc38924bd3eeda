// The --json output of the zelex tool's listing and showing verbs, run as a
// user would and read back with a JSON parser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace {

using Json = nlohmann::ordered_json;
using tool_test::ToolRun;

class JsonOutput : public ::testing::Test {
protected:
    // The created values cover the value types the JSON must distinguish: a negative integer, a
    // fraction, a string with a quote and a tab, a char. There is also an inclusion and a Cable
    // link for the relation tests.
    void SetUp() override {
        repo_ = (dir_ / "net.zrep").string();
        ASSERT_EQ(0, Run({"init", repo_, "--schema", tool_test::SampleSchema()}).status);
        ASSERT_EQ(0, Run({"create", "Router", "core-1", "ip_address=10.0.0.1", "as_number=-7", "uptime_seconds=0.1",
                          "vendor=Acme \"Labs\"\tnet"})
                         .status);
        ASSERT_EQ(0, Run({"create", "Interface", "eth0", "if_index=1", "duplex=H"}).status);
        ASSERT_EQ(0, Run({"create", "Router", "edge-1", "ip_address=10.9.0.1"}).status);
        ASSERT_EQ(0, Run({"include", "Router", "core-1", "Interface", "eth0"}).status);
        ASSERT_EQ(0, Run({"link", "Router", "core-1", "Router", "edge-1", "--class", "Cable"}).status);
    }

    ToolRun Run(std::vector<std::string> args) {
        // init takes the repository path as its own argument, so --repo is added only for other
        // verbs and only once repo_ is set.
        if (!repo_.empty() && args[0] != "init") {
            args.push_back("--repo");
            args.push_back(repo_);
        }
        return tool_test::Zelex(args);
    }

    // Runs a verb with --json; expects exit `status`, one document on stdout.
    Json Document(std::vector<std::string> args, int status = 0) {
        args.push_back("--json");
        const ToolRun run = Run(args);
        EXPECT_EQ(status, run.status) << run.err;
        EXPECT_TRUE(Json::accept(run.out)) << run.out;
        return Json::accept(run.out) ? Json::parse(run.out) : Json();
    }

    zelex_test::TempDir dir_;
    std::string repo_;
};

TEST_F(JsonOutput, ShowTypesEveryValue) {
    const Json core = Document({"show", "Router", "core-1"});
    ASSERT_TRUE(core.is_object());
    EXPECT_EQ("core-1", core["name"]);
    EXPECT_EQ("Acme \"Labs\"\tnet", core["vendor"]);  // quotes and tabs survive
    EXPECT_EQ(-7, core["as_number"]);
    EXPECT_TRUE(core["as_number"].is_number_integer());
    EXPECT_EQ(0.1, core["uptime_seconds"].get<double>());
    // in_service was not given at create, so its value here is the flag's default.
    EXPECT_EQ(1, core["in_service"]);  // a flag's default
    // A property never set appears as JSON null, not as an empty string.
    EXPECT_TRUE(core["location"].is_null());
    EXPECT_EQ("ospf", core["routing_protocol"]);
    EXPECT_EQ(36u, core["uuid"].get<std::string>().size());
    // Every property, in the class's order: the same names as the table.
    const ToolRun plain = Run({"show", "Router", "core-1", "--plain"});
    std::vector<std::string> names;
    // Json is nlohmann::ordered_json, which keeps keys in document order, so the key list can be
    // compared with the plain listing's row order.
    for (const auto &[key, value] : core.items()) names.push_back(key);
    std::string listed;
    for (const std::string &name : names) listed += name + "\n";
    std::string plain_names;
    for (std::size_t start = 0; start < plain.out.size();) {
        const std::size_t end = plain.out.find('\n', start);
        // Each plain line is NAME<tab>VALUE; the text before the first tab gives the property
        // name.
        plain_names += plain.out.substr(start, plain.out.find('\t', start) - start) + "\n";
        start = end + 1;
    }
    EXPECT_EQ(plain_names, listed);

    const Json iface = Document({"get", "Interface", "eth0", "duplex"});
    EXPECT_EQ(Json({{"duplex", "H"}}), iface);
    // An unset property requested with get gives a one-key object with a null value.
    EXPECT_EQ(Json({{"as_number", nullptr}}), Document({"get", "Router", "edge-1", "as_number"}));
}

TEST_F(JsonOutput, Listings) {
    // --recursive includes objects of NetworkDevice's subclasses; the two routers come back with
    // core-1 first.
    const Json objects = Document({"objects", "NetworkDevice", "--recursive"});
    ASSERT_EQ(2u, objects.size()) << objects;
    EXPECT_EQ("Router", objects[0]["class"]);
    EXPECT_EQ("core-1", objects[0]["name"]);
    EXPECT_EQ(36u, objects[0]["uuid"].get<std::string>().size());  // UUIDs without --long
    EXPECT_EQ("edge-1", objects[1]["name"]);
    // A filter that matches nothing gives an empty array, not null.
    EXPECT_EQ(Json::array(), Document({"objects", "Router", "vendor=None"}));

    const Json ilps = Document({"ilps", "Interface"});
    // duplex is second to last in Interface's instance-level property list. Its default is "F",
    // though eth0 was created with "H".
    const Json duplex = ilps[ilps.size() - 2];
    EXPECT_EQ(Json({{"name", "duplex"}, {"type", "char"}, {"length", 1}, {"required", false}, {"default", "F"}}),
              duplex);
    // The first instance-level property is uuid, which is marked required.
    EXPECT_EQ(true, ilps[0]["required"]);  // uuid
    // Index 2 of Router's class-level properties is icon, the same order as the plain clps output.
    EXPECT_EQ(Json({{"name", "icon"}, {"type", "string"}, {"length", 64}, {"value", "router"}}),
              Document({"clps", "Router"})[2]);

    const Json classes = Document({"classes"});
    EXPECT_EQ(Json({{"class", "Cable"}, {"superclass", "Link"}}), classes[0]);
    bool root_seen = false;
    // The root class appears with a null superclass; the loop only asks that it appear somewhere
    // in the list.
    for (const Json &c : classes) root_seen |= c == Json({{"class", "ManagedObject"}, {"superclass", nullptr}});
    EXPECT_TRUE(root_seen) << classes;
    EXPECT_EQ(3u, Document({"subclasses", "NetworkDevice"}).size());
    // --tree gives one nested object: each class has a "subclasses" array. NetworkDevice is at
    // index 1 with three subclasses, and a leaf has an empty array.
    const Json tree = Document({"subclasses", "ManagedObject", "--tree"});
    EXPECT_EQ("ManagedObject", tree["class"]);
    ASSERT_EQ(3u, tree["subclasses"].size()) << tree;
    EXPECT_EQ("NetworkDevice", tree["subclasses"][1]["class"]);
    EXPECT_EQ(3u, tree["subclasses"][1]["subclasses"].size());
    EXPECT_EQ(Json::array(), tree["subclasses"][1]["subclasses"][0]["subclasses"]);
}

TEST_F(JsonOutput, RelatedObjectsLinksAndCheck) {
    const Json children = Document({"children", "Router", "core-1"});
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ("eth0", children[0]["name"]);
    EXPECT_EQ("Interface", children[0]["class"]);
    EXPECT_EQ("core-1", Document({"parents", "Interface", "eth0"})[0]["name"]);

    EXPECT_EQ(Json::array(), Document({"check"})["problems"]);
    const Json links = Document({"links", "Router", "core-1"});
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ("to", links[0]["direction"]);
    EXPECT_EQ("edge-1", links[0]["name"]);
    EXPECT_EQ("Cable", links[0]["link_class"]);
    ASSERT_EQ(0, Run({"delete", "Router", "edge-1"}).status);
    // After edge-1 is deleted, the link remains and its far end's name is null.
    EXPECT_TRUE(Document({"links", "Router", "core-1"})[0]["name"].is_null());  // the other end is gone

    // check exits 1 while a problem remains, but still prints its document.
    const Json check = Document({"check"}, 1);         // exit 1 while a problem remains
    ASSERT_EQ(1u, check["problems"].size()) << check;  // the link to edge-1
    EXPECT_EQ("dangling", check["problems"][0]["problem"]);
    EXPECT_EQ(0u, check["problems"][0]["object"].get<std::string>().find("Cable ")) << check;
}

TEST_F(JsonOutput, OptionsAndErrors) {
    // --json may come before the verb as well as after it, with the same output.
    EXPECT_EQ(Document({"show", "Router", "core-1"}), Json::parse(Run({"--json", "show", "Router", "core-1"}).out));
    const ToolRun both = Run({"classes", "--json", "--plain"});
    EXPECT_EQ(2, both.status);
    EXPECT_NE(std::string::npos, both.err.find("exclude each other")) << both.err;
    // create prints no listing, so --json with it is a usage error, status 2.
    EXPECT_EQ(2, Run({"create", "Router", "x", "ip_address=1", "--json"}).status);  // no listing to print
    const ToolRun missing = Run({"show", "Router", "nowhere", "--json"});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("", missing.out);  // a failure prints no document
}

}  // namespace
