// The zelex tool's copy and link verbs, run as a user would, on two
// repositories made from the sample network schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/server.h"
#include "support/sql.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"
#include "zelex.h"

namespace {

using Result = tool_test::ToolRun;

// The lines of a text, sorted.
std::string Sorted(const std::string &text) {
    // Sorted splits the text at each '\n'. A trailing newline adds no empty line, because the loop
    // stops once at reaches size. For example, "b\na\n" becomes "a\nb\n".
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
    }
    // Sorting lets two listings be compared without regard to the order their rows come in.
    std::sort(lines.begin(), lines.end());
    std::string joined;
    for (const std::string &line : lines) joined += line + "\n";
    return joined;
}

// The first line of a text.
std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// The fixture has two repositories from the sample schema. The source is filled through the
// library API, not the tool, and the tool then runs on the same file while that library connection
// stays open until TearDown.
class CopyVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = source_name_.str();
        dest_ = dest_name_.str();
        for (const std::string &path : {source_, dest_}) {
            ASSERT_EQ(0, tool_test::Zelex({"init", path, "--schema", tool_test::SampleSchema()}).status);
        }
        // The repository and kernel handles set here are the ones TearDown passes to
        // ZELEx_ShutDown.
        ASSERT_EQ(0, ZELEx_StartUp(source_.c_str(), "tool-test", &repository_, &kernel_, "", ""));
        // A subnet that includes 50 routers, each including one interface.
        Make("Subnet", "net-a", {{"network", "10.1.0.0"}});
        for (int i = 0; i < 50; ++i) {
            const std::string router = "r" + std::to_string(i);
            const std::string port = "r" + std::to_string(i) + "-eth0";
            Make("Router", router,
                 {{"ip_address", "10.1.0." + std::to_string(i)},
                  {"location", "O'Brien's rack"},
                  {"label", "Router " + std::to_string(i)}});
            Make("Interface", port, {{"if_index", "1"}});
            // The argument order is parent name, child name, then parent class, child class.
            ASSERT_EQ(0, ZELEx_CreateInclusion(repository_, "net-a", router.c_str(), "Subnet", "Router"));
            ASSERT_EQ(0, ZELEx_CreateInclusion(repository_, router.c_str(), port.c_str(), "Router", "Interface"));
        }
    }
    void TearDown() override { ZELEx_ShutDown(repository_, kernel_); }

    // Make relies on ZELEx_AllocPropertyStruct returning a chain of at least props.size() nodes
    // linked through next. It fills them in the order given and passes the chain to
    // ZELEx_CreateObject. strcpy has no bound, so each name and value must fit the node's buffers.
    void Make(const char *cls, const std::string &name, const std::vector<std::pair<std::string, std::string>> &props) {
        PropertyStruct *list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(props.size()));
        PropertyStruct *node = list;
        for (const auto &[prop, value] : props) {
            std::strcpy(node->name, prop.c_str());
            std::strcpy(node->value, value.c_str());
            node = node->next;
        }
        ASSERT_EQ(0, ZELEx_CreateObject(repository_, cls, name.c_str(), list));
        ZELEx_FreePropertyStruct(list);
    }

    // Runs the tool with `args` on the source repository.
    Result Tool(std::vector<std::string> args) {
        args.push_back("--repo");
        args.push_back(source_);
        return tool_test::Zelex(args);
    }
    // InDest is Tool's twin for the destination repository, used to read back what a copy wrote.
    Result InDest(std::vector<std::string> args) {
        args.push_back("--repo");
        args.push_back(dest_);
        return tool_test::Zelex(args);
    }

    zelex_test::TempDir dir_;
    // Both names are built from dir_, which is declared first; source_ and dest_ are filled from
    // them in SetUp.
    zelex_test::TestRepositoryName source_name_{dir_ / "source.zrep"}, dest_name_{dir_ / "dest.zrep"};
    std::string source_, dest_;
    ZELRV_Repository *repository_ = nullptr;
    ZELRV_Kernel *kernel_ = nullptr;
};

TEST_F(CopyVerbs, CopyASubnetWithEverythingInIt) {
    // -r copies the subnet with everything it includes, the whole 101-object tree.
    Result r = Tool({"copy", "Subnet", "net-a", "--to", dest_, "-r"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("copied Subnet net-a to " + dest_ + ": 101 objects, 100 inclusions\n", r.out);
    EXPECT_EQ(Tool({"objects", "ManagedObject", "--recursive", "--long", "--plain"}).out,
              InDest({"objects", "ManagedObject", "--recursive", "--long", "--plain"}).out);
    // Inclusion rows are compared sorted, so only their content, not their listing order, must
    // match.
    EXPECT_EQ(Sorted(Tool({"objects", "Inclusion", "--plain"}).out),
              Sorted(InDest({"objects", "Inclusion", "--plain"}).out));
    EXPECT_EQ("O'Brien's rack\n", InDest({"get", "Router", "r7", "location", "--plain"}).out);

    // A second copy is refused whole; the destination stays as it was.
    const std::string before = InDest({"objects", "ManagedObject", "--recursive", "--plain"}).out;
    r = Tool({"copy", "Subnet", "net-a", "--to", dest_, "-r"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("zelex copy: Subnet net-a already has a copy in " + dest_ +
                  " (the same UUID); bring it up to date with \"zelex update-copy\"",
              FirstLine(r.err));
    EXPECT_EQ(before, InDest({"objects", "ManagedObject", "--recursive", "--plain"}).out);
}

TEST_F(CopyVerbs, CopyAndUpdateOneObject) {
    // out_or_err may contain "{DEST}" and args may hold a bare "DEST"; the loop replaces both with
    // the destination path before running the case.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out_or_err;  // the first line of stdout on success, of stderr otherwise
    } cases[] = {
        {{"copy", "Router", "r1", "--to", "DEST", "--prefix", "A_"},
         0,
         "copied Router r1 to {DEST}: 1 object, 0 inclusions"},
        {{"copy", "Router", "r1", "--to", "DEST"},
         1,
         "zelex copy: Router r1 already has a copy in {DEST} (the same UUID); bring it up to date with \"zelex "
         "update-copy\""},
        {{"copy", "Router", "nobody", "--to", "DEST"}, 1, "error 8: Invalid object: Router nobody"},
        {{"copy", "Router", "r1"}, 2, "zelex copy: --to DEST is required"},
        {{"copy", "Router", "r2", "--to", "/nowhere/x.zrep"},
         1,
         "error 7: Invalid repository: /nowhere/x.zrep: no such file; create a repository with \"zelex init "
         "/nowhere/x.zrep\""},
        {{"set", "Router", "r1", "location=rack-9"}, 0, "Router r1: location set to \"rack-9\""},
        {{"update-copy", "Router", "r1", "--to", "DEST"},
         1,
         "zelex update-copy: {DEST} has no Router named \"r1\"; make the copy with \"zelex copy\""},
        {{"update-copy", "Router", "r1", "--to", "DEST", "--prefix", "A_", "--status-only"},
         0,
         "updated Router A_r1 in {DEST}"},
        {{"update-copy", "Router", "r1", "--to", "DEST", "--prefix", "A_"}, 0, "updated Router A_r1 in {DEST}"},
    };
    // The loop takes each case by non-const reference because it rewrites the placeholders in
    // place.
    for (Case &c : cases) {
        for (std::string &a : c.args)
            if (a == "DEST") a = dest_;
        std::size_t at = 0;
        while ((at = c.out_or_err.find("{DEST}", at)) != std::string::npos) c.out_or_err.replace(at, 6, dest_);
        // All cases have at least three arguments, so args[2], the object name, always exists.
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const Result r = Tool(c.args);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_EQ(c.out_or_err, FirstLine(c.status == 0 ? r.out : r.err));
        // Only successful update-copy cases check what reached the destination.
        if (c.args[0] == "update-copy" && c.status == 0) {
            // --status-only leaves the location; the full update brings it.
            const bool full = c.args.size() == 7;
            EXPECT_EQ(full ? "rack-9\n" : "O'Brien's rack\n",
                      InDest({"get", "Router", "A_r1", "location", "--plain"}).out);
        }
    }
    // The prefix is applied to the label as well as the name: "Router 1" arrives as "A_Router 1".
    EXPECT_EQ("A_Router 1\n", InDest({"get", "Router", "A_r1", "label", "--plain"}).out);
    // A destination without the class: nothing copied, the class named.
    const std::string bare = (dir_ / "bare.zrep").string();
    // init without --schema gives a repository lacking the Router class, so the copy must fail and
    // name that class.
    ASSERT_EQ(0, tool_test::Zelex({"init", bare}).status);
    const Result r = Tool({"copy", "Router", "r2", "--to", bare});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("error 10: Invalid class: " + bare + " has no class Router", FirstLine(r.err));
}

TEST_F(CopyVerbs, Links) {
    Result r = Tool({"link", "Router", "r1", "Router", "r2", "--plain"});
    ASSERT_EQ(0, r.status) << r.err;
    // With --plain, link prints the new link's UUID, 36 characters: 32 hex digits and 4 hyphens.
    const std::string link = FirstLine(r.out);
    EXPECT_EQ(36u, link.size());
    // This second link is of class Cable between interfaces; it never appears in r2's listing.
    ASSERT_EQ(0, Tool({"link", "Interface", "r1-eth0", "Interface", "r2-eth0", "--class", "Cable"}).status);

    r = Tool({"links", "Router", "r2", "--plain"});
    EXPECT_EQ(0, r.status) << r.err;
    // 15 is the length of "from\tRouter\tr1\t". r2 is the link's destination end, so its row reads
    // "from" r1.
    EXPECT_EQ("from\tRouter\tr1\t", r.out.substr(0, 15));
    EXPECT_NE(std::string::npos, r.out.find("\tLink\t" + link + "\n"));
    // 21 is the length of "to\tInterface\tr2-eth0\t"; seen from r1-eth0 the link runs "to"
    // r2-eth0.
    EXPECT_EQ("to\tInterface\tr2-eth0\t", Tool({"links", "Interface", "r1-eth0", "--plain"}).out.substr(0, 21));

    // Valid where both ends are; in the destination once both are copied.
    EXPECT_EQ(0, Tool({"link-check", link}).status);
    r = Tool({"link-check", link, "--in", dest_});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("zelex link-check: link " + link + " is not valid in " + dest_ + ": an end does not exist there",
              FirstLine(r.err));
    ASSERT_EQ(0, Tool({"copy", "Router", "r1", "--to", dest_}).status);
    EXPECT_EQ(1, Tool({"link-check", link, "--in", dest_}).status);
    ASSERT_EQ(0, Tool({"copy", "Router", "r2", "--to", dest_}).status);
    EXPECT_EQ(0, Tool({"link-check", link, "--in", dest_}).status);

    // The refusals run in order: the first unlink succeeds silently, so the identical second one
    // finds no link to remove.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } refusals[] = {
        {{"link", "Router", "r1", "Router", "r2", "--class", "Subnet"},
         1,
         "zelex link: \"Subnet\" is not a link class (\"Link\" or a class derived from it)"},
        {{"link", "Router", "r1", "Router", "nobody"}, 1, "error 8: Invalid object: Router nobody"},
        {{"link-check", "not-a-uuid"}, 2, "zelex link-check: \"not-a-uuid\" is not a UUID (8-4-4-4-12 hex digits)"},
        {{"unlink", "Router", "r1", "Router", "r2"}, 0, ""},
        {{"unlink", "Router", "r1", "Router", "r2"}, 1, "zelex unlink: no Link link Router r1 -> Router r2"},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        r = Tool(c.args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, FirstLine(r.err));
    }
    // After the unlink r2 has no links left; the Cable link joins the interfaces, not the routers.
    EXPECT_EQ("", Tool({"links", "Router", "r2", "--plain"}).out);
}

// A link whose end was deleted is listed by check and kept by check --fix,
// which removes the dangling inclusions beside it; deleting the link by its
// UUID leaves a sound repository.
TEST_F(CopyVerbs, CheckListsDanglingLinksAndKeepsThem) {
    // Rows are deleted with direct SQL on the repository file, so this test cannot run against a
    // server.
    ZELEX_SKIP_ON_SERVER();
    Result r = Tool({"link", "Router", "r1", "Router", "r2", "--plain"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string link = FirstLine(r.out);
    // The --long --plain row is "r2\tUUID", so substr(3, 36) skips the 3 characters "r2\t" and
    // takes the UUID.
    const std::string r2 = Tool({"objects", "Router", "name=r2", "--long", "--plain"}).out.substr(3, 36);
    // Removed behind the tool's back, so that its inclusions stay too.
    ASSERT_EQ("", zelex_test::SqlValue(source_, "DELETE FROM \"obj_Router\" WHERE name = 'r2'"));

    // There are 3 problems: the net-a to r2 inclusion, the r2 to r2-eth0 inclusion, and the link
    // whose destination end was r2.
    r = Tool({"check", "--plain"});
    EXPECT_EQ(1, r.status);
    // The subnet's and r2's own inclusions first, then the link.
    EXPECT_EQ("dangling\tInclusion", r.out.substr(0, 18)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\ndangling\tLink " + link + "\tdest Router " + r2 + " does not exist\n"))
        << r.out;
    EXPECT_EQ(
        "zelex check: 3 problems found (--fix removes the dangling inclusions; dangling links are kept, their ends may "
        "be in another repository: zelex delete CLASS --uuid UUID removes one)\n",
        r.err);

    // --fix removes the 2 dangling inclusions but keeps the link, so check still exits 1.
    r = Tool({"check", "--fix"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("(2 dangling inclusions removed)")) << r.out;
    EXPECT_EQ(
        "zelex check: 1 problem found (dangling links are kept, their ends may be in another repository: zelex "
        "delete CLASS --uuid UUID removes one)\n",
        r.err);
    r = Tool({"check", "--plain"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("dangling\tLink " + link + "\tdest Router " + r2 + " does not exist\n", r.out);

    // Deleting the link by its UUID clears the last problem, and check then exits 0 with no
    // output.
    ASSERT_EQ(0, Tool({"delete", "Link", "--uuid", link}).status);
    r = Tool({"check", "--plain"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.out);
}

}  // namespace
