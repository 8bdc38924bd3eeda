// ZELRV_Repository_Check: the database's own check, the inclusions whose
// parent or child no longer exists, found and (on request) removed, and the
// links whose ends are gone, found and always kept.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/moxrvapi/fixture.h"
#include "support/sql.h"

namespace moxrv_test {
namespace {

using zelex_test::SqlValue;

// One finding, copied out of the callback.
struct Found {
    int32_t kind = 0;
    std::string text, cls;
    unsigned char uuid = 0;                        // first byte of the association's UUID
    std::string roles, parent_class, child_class;  // roles: "parent child" or "source dest"
    // For links the two ends are source and dest, so parent_missing and child_missing then hold
    // the source's and the destination's flags.
    int32_t parent_missing = 0, child_missing = 0, removed = 0;
};

// Copies each finding into owned strings, so the collected vector does not depend on how long the
// callback's data lives. context is the std::vector<Found> given to Check.
void Collect(const ZELRV_CheckFinding *f, void *context) {
    Found found;
    found.kind = f->kind;
    found.text = f->text;
    found.cls = f->class_name;
    found.uuid = f->uuid[0];
    found.parent_class = f->ends[0].class_name;
    found.child_class = f->ends[1].class_name;
    found.parent_missing = f->ends[0].missing;
    found.child_missing = f->ends[1].missing;
    found.removed = f->removed;
    // Joined with one space: "parent child" for inclusions, "source dest" for links.
    found.roles = std::string(f->ends[0].role) + " " + f->ends[1].role;
    static_cast<std::vector<Found> *>(context)->push_back(found);
}

class CheckTest : public RepositoryTest {
protected:
    void SetUp() override {
        // Every test also has Containment, a subclass of Inclusion, loaded from schema text; a
        // load failure prints the error buffer.
        RepositoryTest::SetUp();
        char error[256];
        ASSERT_EQ(0, ZELRV_Schema_LoadText(repo_, "class Containment : Inclusion\nend\n", error, sizeof error))
            << error;
    }

    // An inclusion of `cls` with the UUID {n}: parent {parent} of
    // `parent_class`, child {child} of `child_class` (null: not recorded).
    void Include(const char *cls, unsigned char n, const char *parent_class, unsigned char parent,
                 const char *child_class, unsigned char child) {
        Associate(cls, {"parent", "child"}, n, parent_class, parent, child_class, child);
    }

    // A link of `cls` with the UUID {n} from {source} of `source_class` to
    // {dest} of `dest_class`.
    void Link(const char *cls, unsigned char n, const char *source_class, unsigned char source, const char *dest_class,
              unsigned char dest) {
        Associate(cls, {"source", "dest"}, n, source_class, source, dest_class, dest);
    }

    // Builds the association from property names made of the roles. Roles {"parent","child"} give
    // uuid, parent_uuid, child_uuid, parent_class and child_class, which is why five slots are
    // allocated.
    void Associate(const char *cls, std::array<std::string, 2> roles, unsigned char n, const char *first_class,
                   unsigned char first, const char *second_class, unsigned char second) {
        ZELRV_PropertyList *list = nullptr;
        ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 5));
        // Only the first byte of each 16-byte UUID is set and the rest are zero, so an end of 1
        // names the object whose UUID is {1}.
        const unsigned char uuid[16] = {n}, first_uuid[16] = {first}, second_uuid[16] = {second};
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
        ZELRV_PropertyList_Add(list, (roles[0] + "_uuid").c_str(), ZELRV_TYPE_UUID, 16, first_uuid, 0);
        ZELRV_PropertyList_Add(list, (roles[1] + "_uuid").c_str(), ZELRV_TYPE_UUID, 16, second_uuid, 0);
        // A null class leaves the _class property out entirely; the check then reports that end
        // with an empty class name.
        if (first_class != nullptr)
            ZELRV_PropertyList_Add(list, (roles[0] + "_class").c_str(), ZELRV_TYPE_STRING, 30, first_class, 0);
        if (second_class != nullptr)
            ZELRV_PropertyList_Add(list, (roles[1] + "_class").c_str(), ZELRV_TYPE_STRING, 30, second_class, 0);
        // EXPECT rather than ASSERT, so a failed create is reported and the list is still freed.
        EXPECT_EQ(0, ZELRV_Object_Create(repo_, cls, list));
        ZELRV_PropertyList_Free(&list);
    }

    // The count the call returns must match the number of findings the callback appended to found.
    int32_t Check(int32_t flags, std::vector<Found> *found) {
        int32_t count = -1;
        const int32_t rc = ZELRV_Repository_Check(repo_, flags, Collect, found, &count);
        EXPECT_EQ(static_cast<int32_t>(found->size()), count);
        return rc;
    }

    // The first bytes of the UUIDs of the objects of `cls`, in creation
    // order, in hex.
    std::string Associations(const char *cls) {
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        // An empty class gives "" and a failed select gives "(error)". The select covers objects
        // of cls only, not of its subclasses, as the Inclusion and Containment checks show.
        if (ZELRV_ObjectList_Select(repo_, cls, nullptr, "uuid", 0, &list, &count, 0, nullptr) != 0) return "(error)";
        std::string bytes;
        ZELRV_Object *object = nullptr;
        // GetNext gives MORE_DATA before each object but the last and 0 for the last. Both keep
        // the loop going; any other code, such as the one after the end, stops it.
        for (int32_t rc = 0; rc == 0 && count > 0;) {
            rc = ZELRV_Object_GetNext(list, &object, nullptr);
            if (rc != 0 && rc != ZELRV_RC_MORE_DATA) break;
            rc = 0;
            const ZELData *value = nullptr;
            ZELRV_ObjectProperty_GetByName(object, "uuid", nullptr, nullptr, &value, nullptr);
            char hex[4];
            // Two upper-case hex digits per object: UUIDs {0x10} and {0x11} give "10 11". A
            // missing value shows as "00".
            std::snprintf(hex, sizeof hex, "%02X", value != nullptr ? static_cast<unsigned char>(value->data[0]) : 0);
            bytes += (bytes.empty() ? "" : " ") + std::string(hex);
        }
        ZELRV_ObjectList_Free(&list);
        return bytes;
    }

    // Number of objects of `cls`.
    int32_t CountAll(const char *cls) {
        ZELRV_ObjectList *list = nullptr;
        int32_t count = -1;
        const int32_t rc = ZELRV_ObjectList_Select(repo_, cls, nullptr, "name", 0, &list, &count, 0, nullptr);
        ZELRV_ObjectList_Free(&list);
        // Failures come back negated so they cannot pass for a count.
        return rc == 0 ? count : -rc;
    }

    // Deletes the objects of `cls` named `name`; their number.
    int32_t Delete(const char *cls, const std::string &name) {
        ZELRV_ObjectCriteria *criteria = nullptr;
        ZELRV_ObjectCriteria_Allocate(&criteria, 1);
        ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(),
                                 0, 1);
        int32_t count = -1;
        const int32_t rc = ZELRV_Object_Delete(repo_, cls, criteria, &count);
        ZELRV_ObjectCriteria_Free(&criteria);
        return rc == 0 ? count : -rc;
    }
};

// Both inclusions point at existing objects, the second as a Containment with its ends swapped.
// Neither pass finds or removes anything.
TEST_F(CheckTest, ACleanRepositoryHasNoFindings) {
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ASSERT_EQ(0, CreateNamed("Switch", "s1", 2));
    Include("Inclusion", 0x10, "Router", 1, "Switch", 2);
    Include("Containment", 0x11, "Switch", 2, "Router", 1);
    std::vector<Found> found;
    EXPECT_EQ(0, Check(0, &found));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(0, Check(ZELRV_CHECK_REMOVE_DANGLING, &found));
    EXPECT_TRUE(found.empty());
    // Only the plain Inclusion shows here; the Containment with UUID {0x11} belongs to the
    // subclass.
    EXPECT_EQ("10", Associations("Inclusion"));
}

// Every way an end can be gone; the sound inclusions beside them stay.
TEST_F(CheckTest, DanglingInclusionsAreFoundAndOnlyThemRemoved) {
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ASSERT_EQ(0, CreateNamed("Router", "r2", 2));
    ASSERT_EQ(0, CreateNamed("Switch", "s1", 3));
    Include("Inclusion", 0x10, "Router", 1, "Switch", 3);      // sound
    Include("Inclusion", 0x11, "Router", 2, "Switch", 3);      // parent r2 deleted below
    Include("Inclusion", 0x12, "Router", 1, "Router", 2);      // child r2 deleted below
    Include("Inclusion", 0x13, "Router", 2, "Router", 2);      // both ends
    // UUID {1} exists, but as a Router. The end counts as missing because it is looked up in the
    // class recorded for it.
    Include("Inclusion", 0x14, "Switch", 1, "Switch", 3);      // a UUID of a Router, recorded as a Switch
    Include("Inclusion", 0x15, "Gone", 1, "Switch", 3);        // no such class
    Include("Inclusion", 0x16, "StatusName", 1, "Switch", 3);  // a class without UUIDs
    Include("Inclusion", 0x17, nullptr, 1, "Switch", 3);       // no class recorded
    Include("Containment", 0x20, "Router", 1, "Switch", 3);    // sound, in a subclass
    Include("Containment", 0x21, "Router", 1, "Router", 2);    // dangling, in a subclass
    // Deleting r2 leaves the inclusions that name it in place, which is what makes them dangling.
    ASSERT_EQ(1, Delete("Router", "r2"));

    // Findings come grouped by class, Containment before Inclusion, and by UUID within a class.
    const struct {
        unsigned char uuid;
        const char *cls, *parent_class, *child_class;
        int32_t parent_missing, child_missing;
    } expected[] = {
        {0x21, "Containment", "Router", "Router", 0, 1},   {0x11, "Inclusion", "Router", "Switch", 1, 0},
        {0x12, "Inclusion", "Router", "Router", 0, 1},     {0x13, "Inclusion", "Router", "Router", 1, 1},
        {0x14, "Inclusion", "Switch", "Switch", 1, 0},     {0x15, "Inclusion", "Gone", "Switch", 1, 0},
        {0x16, "Inclusion", "StatusName", "Switch", 1, 0}, {0x17, "Inclusion", "", "Switch", 1, 0},
    };
    // The first pass only reports. The second reports the same findings and removes them; removed
    // is compared to flags itself.
    for (const int32_t flags : {0, ZELRV_CHECK_REMOVE_DANGLING}) {
        SCOPED_TRACE(flags);
        std::vector<Found> found;
        EXPECT_EQ(0, Check(flags, &found));
        ASSERT_EQ(std::size(expected), found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ZELRV_CHECK_DANGLING, found[i].kind);
            EXPECT_EQ("parent child", found[i].roles);
            EXPECT_EQ(expected[i].uuid, found[i].uuid);
            EXPECT_EQ(expected[i].cls, found[i].cls);
            EXPECT_EQ(expected[i].parent_class, found[i].parent_class);
            EXPECT_EQ(expected[i].child_class, found[i].child_class);
            EXPECT_EQ(expected[i].parent_missing, found[i].parent_missing);
            EXPECT_EQ(expected[i].child_missing, found[i].child_missing);
            EXPECT_EQ(flags, found[i].removed);
        }
        if (flags == 0) {
            EXPECT_EQ("10 11 12 13 14 15 16 17", Associations("Inclusion"));
        }
    }
    // After the removing pass only the sound inclusions {0x10} and {0x20} remain, and the Routers
    // and Switch themselves are untouched.
    EXPECT_EQ("10", Associations("Inclusion"));
    EXPECT_EQ("20", Associations("Containment"));
    EXPECT_EQ(1, CountAll("Router"));
    EXPECT_EQ(1, CountAll("Switch"));
    std::vector<Found> found;
    // A third check after removal comes back empty.
    EXPECT_EQ(0, Check(0, &found));
    EXPECT_TRUE(found.empty());
}

// A damaged index is reported with the engine's words, and nothing is
// removed from a damaged file even when asked.
TEST_F(CheckTest, ADamagedFileIsReportedAndNotWritten) {
    // Skipped on a server because the test edits the SQLite file directly.
    ZELEX_SKIP_ON_SERVER();
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    // Parent {9} was never created, so this inclusion dangles.
    Include("Inclusion", 0x10, "Router", 9, "Router", 1);
    ZELRV_Repository_Disconnect(&repo_);
    // Redefines the name index as if it covered ip_address. Its stored entries no longer match the
    // table, so the database's own check fails.
    ASSERT_EQ("", SqlValue(path_,
                           "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX "
                           "\"obj_Router__name\" ON \"obj_Router\"(\"ip_address\")' WHERE name = 'obj_Router__name'"));
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &repo_, nullptr, nullptr));
    std::vector<Found> found;
    // The call still succeeds. The database finding comes first and the dangling inclusion second,
    // with removed 0 although removal was asked.
    EXPECT_EQ(0, Check(ZELRV_CHECK_REMOVE_DANGLING, &found));
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(ZELRV_CHECK_DATABASE, found[0].kind);
    EXPECT_EQ("row 1 missing from index obj_Router__name", found[0].text);
    EXPECT_EQ(ZELRV_CHECK_DANGLING, found[1].kind);
    EXPECT_EQ(0, found[1].removed);
    EXPECT_EQ("10", Associations("Inclusion"));
}

// Links whose source or destination is gone come after the inclusions and
// stay, even when the dangling inclusions are removed.
TEST_F(CheckTest, DanglingLinksAreReportedAndKept) {
    ASSERT_EQ(0, ZELRV_Schema_LoadText(repo_, "class Cable : Link\nend\n", nullptr, 0));
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ASSERT_EQ(0, CreateNamed("Router", "r2", 2));
    Link("Link", 0x30, "Router", 1, "Router", 2);   // dest r2 deleted below
    Link("Link", 0x31, "Router", 1, "Router", 1);   // sound
    // Cable, a subclass of Link, points both ends at r2.
    Link("Cable", 0x32, "Router", 2, "Router", 2);  // both ends, in a subclass
    Include("Inclusion", 0x10, "Router", 1, "Router", 2);
    ASSERT_EQ(1, Delete("Router", "r2"));

    for (const int32_t flags : {0, ZELRV_CHECK_REMOVE_DANGLING}) {
        SCOPED_TRACE(flags);
        std::vector<Found> found;
        EXPECT_EQ(0, Check(flags, &found));
        // Three findings: the inclusion first, then the links, Cable before Link.
        ASSERT_EQ(3u, found.size());
        EXPECT_EQ(ZELRV_CHECK_DANGLING, found[0].kind);
        EXPECT_EQ(flags, found[0].removed);
        const struct {
            unsigned char uuid;
            const char *cls;
            int32_t source_missing, dest_missing;
        } links[] = {{0x32, "Cable", 1, 1}, {0x30, "Link", 0, 1}};
        for (std::size_t i = 0; i < std::size(links); ++i) {
            const Found &f = found[i + 1];
            SCOPED_TRACE(i);
            EXPECT_EQ(ZELRV_CHECK_DANGLING_LINK, f.kind);
            EXPECT_EQ("source dest", f.roles);
            EXPECT_EQ(links[i].uuid, f.uuid);
            EXPECT_EQ(links[i].cls, f.cls);
            // Both ends of every link here are Routers, so the source class, stored in
            // parent_class, is always Router.
            EXPECT_EQ("Router", f.parent_class);
            EXPECT_EQ(links[i].source_missing, f.parent_missing);
            EXPECT_EQ(links[i].dest_missing, f.child_missing);
            EXPECT_EQ(0, f.removed);
        }
    }
    // The inclusion went in the removing pass. All three links stay, with Cable's {0x32} listed
    // only under its own class.
    EXPECT_EQ("", Associations("Inclusion"));
    EXPECT_EQ("30 31", Associations("Link"));
    EXPECT_EQ("32", Associations("Cable"));
}

TEST_F(CheckTest, BadArguments) {
    int32_t count = -1;
    // Flags 2 is refused, and count is still set to 0.
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Repository_Check(repo_, 2, nullptr, nullptr, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Check(nullptr, 0, nullptr, nullptr, nullptr));
    // A valid repository with no callback and no count pointer is accepted.
    EXPECT_EQ(0, ZELRV_Repository_Check(repo_, 0, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace moxrv_test
