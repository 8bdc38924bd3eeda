// The store's additions for programs that copy whole repositories: reading a
// class page by page (ZELRV_ObjectList_SelectPage), counting objects
// (ZELRV_ObjectList_Count), keeping the dates a restore gives
// (ZELRV_Repository_KeepGivenDates) and reading without a memory map
// (ZELRV_Repository_SetMemoryMap).
#include <string>
#include <vector>

#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

// Builds on RepositoryTest, which supplies repo_ and CreateNamed; the helpers here read and write
// Router objects by name.
class RestoreTest : public RepositoryTest {
protected:
    // The names of the objects of one page; *after moves on.
    std::vector<std::string> Page(const char *cls, ZELRV_ObjectCriteria *criteria, int32_t limit, int64_t *after,
                                  int32_t *rc) {
        ZELRV_ObjectList *list = nullptr;
        int32_t count = -1;
        std::vector<std::string> names;
        *rc = ZELRV_ObjectList_SelectPage(repo_, cls, criteria, "name", limit, after, &list, &count);
        // The loop runs only on success and up to the count SelectPage reported; a failure returns
        // an empty vector with *rc set.
        for (int32_t i = 0; *rc == 0 && i < count; ++i) {
            ZELRV_Object *object = nullptr;
            ZELRV_Object_GetNext(list, &object, nullptr);
            char name[64];
            // At most 63 characters are copied, leaving room in the 64-byte buffer for the
            // terminator.
            ZELRV_ObjectProperty_CopyText(object, "name", 63, name);
            names.push_back(name);
        }
        // Freed on every path, including a failed select.
        ZELRV_ObjectList_Free(&list);
        return names;
    }

    // The text of property `prop` of the Router named `name`.
    std::string Text(const std::string &name, const char *prop) {
        ZELRV_ObjectCriteria *crit = nullptr;
        ZELRV_ObjectCriteria_Allocate(&crit, 1);
        ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0,
                                 1);
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        std::string text = "(none)";
        // Only prop is requested; "(none)" stays when the select fails or does not match exactly
        // one Router, so a missing or repeated name shows up as that text.
        if (ZELRV_ObjectList_Select(repo_, "Router", crit, prop, 0, &list, &count, 0, nullptr) == 0 && count == 1) {
            ZELRV_Object *object = nullptr;
            ZELRV_Object_GetNext(list, &object, nullptr);
            char buffer[64];
            // text also stays "(none)" when the copy fails.
            if (ZELRV_ObjectProperty_CopyText(object, prop, 63, buffer) == 0) text = buffer;
        }
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&crit);
        return text;
    }

    // Creates a Router `name` with the given dates (null: no entry).
    int32_t CreateDated(const std::string &name, const char *inserted, const char *modified) {
        ZELRV_PropertyList *list = nullptr;
        ZELRV_PropertyList_Allocate(&list, 5);
        // The first byte is 9 and the other 15 bytes are zero.
        const unsigned char uuid[16] = {9};
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
        ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
        ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 8, "10.0.0.9", 0);
        // Dates are passed with length 19, the length of "2001-02-03 04:05:06"; a null pointer
        // leaves the entry out entirely rather than passing an empty date.
        if (inserted != nullptr) ZELRV_PropertyList_Add(list, "date_ins", ZELRV_TYPE_STRING, 19, inserted, 0);
        if (modified != nullptr) ZELRV_PropertyList_Add(list, "date_modify", ZELRV_TYPE_STRING, 19, modified, 0);
        const int32_t rc = ZELRV_Object_Create(repo_, "Router", list);
        ZELRV_PropertyList_Free(&list);
        return rc;
    }
};

TEST_F(RestoreTest, PagesFollowCreationOrderWithoutGapsOrRepeats) {
    for (unsigned char n = 1; n <= 7; ++n) ASSERT_EQ(0, CreateNamed("Router", "r" + std::to_string(n), n));
    // Deleted objects leave no gap in a page and do not stop the walk.
    ZELRV_ObjectCriteria *gone = nullptr;
    ZELRV_ObjectCriteria_Allocate(&gone, 1);
    ZELRV_ObjectCriteria_Add(gone, "name", ZELRV_TYPE_STRING, 2, "r3", 0, 1);
    // Deleting r3 leaves a hole in creation order that the pages below must skip.
    ASSERT_EQ(0, ZELRV_Object_Delete(repo_, "Router", gone, nullptr));
    ZELRV_ObjectCriteria_Free(&gone);

    // Without a memory map the file is read all the same.
    ASSERT_EQ(0, ZELRV_Repository_SetMemoryMap(repo_, 0));
    int64_t after = 0;
    int32_t rc = -1;
    // The first page of 3 skips the deleted r3 and returns r1, r2, r4.
    EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r4"}), Page("Router", nullptr, 3, &after, &rc));
    EXPECT_EQ(0, rc);
    ASSERT_EQ(0, CreateNamed("Router", "r8", 8));  // made between two pages: a later page finds it
    // The second page continues after r4; the third finds r8, created in between, because after
    // now points past r7.
    EXPECT_EQ((std::vector<std::string>{"r5", "r6", "r7"}), Page("Router", nullptr, 3, &after, &rc));
    EXPECT_EQ((std::vector<std::string>{"r8"}), Page("Router", nullptr, 3, &after, &rc));
    const int64_t end = after;
    // Past the end the page is empty, rc is still 0 and after stays where it was.
    EXPECT_EQ(std::vector<std::string>{}, Page("Router", nullptr, 3, &after, &rc));
    EXPECT_EQ(0, rc);
    EXPECT_EQ(end, after);  // unchanged when nothing was read

    // Criteria hold on every page.
    ZELRV_ObjectCriteria *even = nullptr;
    ZELRV_ObjectCriteria_Allocate(&even, 1);
    ZELRV_ObjectCriteria_Add(even, "ip_address", ZELRV_TYPE_STRING, 8, "10.0.0.1", 0, 1);
    after = 0;
    // With a limit of 100 every matching Router fits in one page, and Count below agrees with the
    // 7 names.
    EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r4", "r5", "r6", "r7", "r8"}),
              Page("Router", even, 100, &after, &rc));
    int32_t count = -1;
    EXPECT_EQ(0, ZELRV_ObjectList_Count(repo_, "Router", even, &count));
    EXPECT_EQ(7, count);
    ZELRV_ObjectCriteria_Free(&even);
    // A class with no objects counts zero rather than failing.
    EXPECT_EQ(0, ZELRV_ObjectList_Count(repo_, "Switch", nullptr, &count));
    EXPECT_EQ(0, count);
}

TEST_F(RestoreTest, PageAndCountMisuse) {
    ZELRV_ObjectList *list = nullptr;
    int64_t after = 0;
    int32_t count = 0;
    // A limit of 0 is refused.
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE,
              ZELRV_ObjectList_SelectPage(repo_, "Router", nullptr, "*", 0, &after, &list, &count));
    // A negative position is refused.
    after = -1;
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE,
              ZELRV_ObjectList_SelectPage(repo_, "Router", nullptr, "*", 5, &after, &list, &count));
    // A null position pointer is refused before the class or property is looked up.
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER,
              ZELRV_ObjectList_SelectPage(repo_, "Router", nullptr, "*", 5, nullptr, &list, &count));
    after = 0;
    EXPECT_EQ(ZELRV_RC_INVALID_CLASS,
              ZELRV_ObjectList_SelectPage(repo_, "Nope", nullptr, "*", 5, &after, &list, &count));
    EXPECT_EQ(ZELRV_RC_INVALID_PROPERTY,
              ZELRV_ObjectList_SelectPage(repo_, "Router", nullptr, "nope", 5, &after, &list, &count));
    // list stays null after every refusal above.
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_ObjectList_Count(repo_, "Router", nullptr, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_CLASS, ZELRV_ObjectList_Count(repo_, "Nope", nullptr, &count));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_KeepGivenDates(nullptr, 1));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_SetMemoryMap(nullptr, 0));
    // 0 turns the memory map off; -1 is outside the accepted values.
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Repository_SetMemoryMap(repo_, -1));
}

TEST_F(RestoreTest, GivenDatesAreKeptOnlyWhenAsked) {
    const char *kInserted = "2001-02-03 04:05:06", *kModified = "2002-03-04 05:06:07";
    ASSERT_EQ(0, CreateDated("plain", kInserted, kModified));  // ignored by default
    // By default the given date is ignored and the store writes its own 19-character time.
    EXPECT_NE(kInserted, Text("plain", "date_ins"));
    EXPECT_EQ(19u, Text("plain", "date_ins").size());

    ASSERT_EQ(0, ZELRV_Repository_KeepGivenDates(repo_, 1));
    ASSERT_EQ(0, CreateDated("kept", kInserted, kModified));
    EXPECT_EQ(kInserted, Text("kept", "date_ins"));
    EXPECT_EQ(kModified, Text("kept", "date_modify"));
    // class_name is set by the store, whatever the property list holds.
    EXPECT_EQ("Router", Text("kept", "class_name"));  // always the store's
    ASSERT_EQ(0, CreateDated("half", kInserted, nullptr));
    EXPECT_EQ(kInserted, Text("half", "date_ins"));
    EXPECT_NE(kModified, Text("half", "date_modify"));  // no entry: the time of the create
    EXPECT_EQ(19u, Text("half", "date_modify").size());

    // An update keeps a given date_modify; without one it is the update's time.
    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 4, "kept", 0, 1);
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 2);
    ZELRV_PropertyList_Add(list, "date_modify", ZELRV_TYPE_STRING, 19, "2003-01-01 00:00:00", 0);
    // With KeepGivenDates on, the update's given date_modify is stored unchanged.
    EXPECT_EQ(0, ZELRV_Object_Update(repo_, "Router", crit, list, nullptr));
    EXPECT_EQ("2003-01-01 00:00:00", Text("kept", "date_modify"));
    ZELRV_PropertyList_Free(&list);
    ZELRV_PropertyList_Allocate(&list, 1);
    ZELRV_PropertyList_Add(list, "routing", ZELRV_TYPE_STRING, 3, "bgp", 0);
    EXPECT_EQ(0, ZELRV_Object_Update(repo_, "Router", crit, list, nullptr));
    EXPECT_NE("2003-01-01 00:00:00", Text("kept", "date_modify"));
    ZELRV_PropertyList_Free(&list);
    ZELRV_ObjectCriteria_Free(&crit);

    // Turning the setting off restores the default: given dates are again replaced by the store's
    // own.
    ASSERT_EQ(0, ZELRV_Repository_KeepGivenDates(repo_, 0));
    ASSERT_EQ(0, CreateDated("again", kInserted, kModified));
    EXPECT_NE(kInserted, Text("again", "date_ins"));
}

}  // namespace
}  // namespace moxrv_test
