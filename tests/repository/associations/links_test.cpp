// Links: creating, deleting and finding them, link classes, and the
// validity of a link in its own repository and in a second one.
#include <cstring>
#include <string>

#include "repository/objects/two_repositories.h"

namespace {

using objects_test::Uuid;

class Links : public objects_test::TwoRepositoriesTest {
protected:
    std::string Schema() const override { return TwoRepositoriesTest::Schema() + "class Cable : Link\nend\n"; }

    void SetUp() override {
        TwoRepositoriesTest::SetUp();
        if (HasFatalFailure()) return;
        Make(source(), "Device", "a", 1);
        Make(source(), "Other", "b", 2);
    }
};

TEST_F(Links, CreateFindDelete) {
    EXPECT_EQ(0, ZELEx_CreateLink(source(), "a", "b", "Device", "Other"));
    EXPECT_EQ(1, ZELEx_IfLinkExist(source(), "a", "b", "Device", "Other"));
    EXPECT_EQ(0, ZELEx_IfLinkExist(source(), "b", "a", "Other", "Device"));  // links have a direction
    // A missing end: 3 from the test whatever the lookup said; the lookup's
    // code from creation, with nothing created.
    EXPECT_EQ(ZELEX_RC_UNKNOWN, ZELEx_IfLinkExist(source(), "nobody", "b", "Device", "Other"));
    EXPECT_EQ(ZELEX_RC_UNKNOWN, ZELEx_IfLinkExist(source(), "a", "nobody", "Device", "Other"));
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, ZELEx_CreateLink(source(), "a", "nobody", "Device", "Other"));
    EXPECT_EQ(1, CountIn(source(), "Link"));

    // A subclass of "Link" holds its own links.
    ZELEx_UUID cable{};
    EXPECT_EQ(0, ZELEx_CreateLinkEx(source(), "Cable", "a", "b", "Device", "Other", &cable));
    EXPECT_EQ(1, CountIn(source(), "Cable"));
    char end_class[ZELEX_PROPERTY_VALUE_SIZE] = {};
    EXPECT_EQ(0, ZELEx_GetILPValueByUuid(source(), "Cable", &cable, "dest_class", end_class, sizeof end_class - 1));
    EXPECT_STREQ("Other", end_class);

    // Deleting twice: the second finds nothing.
    EXPECT_EQ(0, ZELEx_DeleteLink(source(), "a", "b", "Device", "Other"));
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_DeleteLink(source(), "a", "b", "Device", "Other"));
    EXPECT_EQ(0, ZELEx_IfLinkExist(source(), "a", "b", "Device", "Other"));
    EXPECT_EQ(1, CountIn(source(), "Cable"));

    // Two links between the same ends in one class go together.
    EXPECT_EQ(0, ZELEx_CreateLinkEx(source(), "Cable", "a", "b", "Device", "Other", nullptr));
    EXPECT_EQ(0, ZELEx_DeleteLinkEx(source(), "Cable", "a", "b", "Device", "Other"));
    EXPECT_EQ(0, CountIn(source(), "Cable"));
}

// Each class name is asked whether it is a link class. The call count of
// ZELRV_ClassNameList_Select shows whether the repository was consulted for that name.
TEST_F(Links, LinkClasses) {
    struct Case {
        const char *cls;
        int expected;
        // Expected number of ZELRV_ClassNameList_Select calls for this one query.
        int32_t repository_calls;
    } cases[] = {
        {"Link", 1, 0},                    // answered without the repository
        {"Cable", 1, 1},  {"link", 0, 1},  // other letters: the repository is asked
        {"Device", 0, 1}, {"Nothing", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls);
        // The counts must be per case (0 for Link, then 1 each), so clearing the faults also
        // resets the call counters.
        ZELRV_Test_ClearFaults();
        // Names compare case-sensitively: "link" is not Link. Device exists but is not a link
        // class, and Nothing is no class at all.
        EXPECT_EQ(c.expected, ZELEx_IsLinkClass(source(), c.cls));
        EXPECT_EQ(c.repository_calls, ZELRV_Test_CallCount("ZELRV_ClassNameList_Select"));
    }
}

// IfLinkIsValid takes the repository holding the link, then the repository in which both ends must
// exist, then the link's UUID and class.
TEST_F(Links, ValidityInEitherRepository) {
    ZELEx_UUID link{};
    // A null link class creates a plain Link.
    ASSERT_EQ(0, ZELEx_CreateLinkEx(source(), nullptr, "a", "b", "Device", "Other", &link));
    EXPECT_EQ(1, ZELEx_IfLinkIsValid(source(), source(), link, "Link"));
    // An unknown UUID gives 0, and so does the right UUID asked under the wrong class.
    EXPECT_EQ(0, ZELEx_IfLinkIsValid(source(), source(), Uuid(77), "Link"));
    EXPECT_EQ(0, ZELEx_IfLinkIsValid(source(), source(), link, "Cable"));

    // Checked in the destination as its objects arrive.
    EXPECT_EQ(0, ZELEx_IfLinkIsValid(source(), destination(), link, "Link"));
    ASSERT_EQ(0, ZELEx_CopyObjectByUuid(source(), destination(), Uuid(1), "Device"));
    // Only the source end, a, is in the destination so far, so the link is still not valid there.
    EXPECT_EQ(0, ZELEx_IfLinkIsValid(source(), destination(), link, "Link"));
    ASSERT_EQ(0, ZELEx_CopyObjectByUuid(source(), destination(), Uuid(2), "Other"));
    EXPECT_EQ(1, ZELEx_IfLinkIsValid(source(), destination(), link, "Link"));
    // The link itself copied along, checked where it now lies.
    ASSERT_EQ(0, ZELEx_CopyObjectByUuid(source(), destination(), link, "Link"));
    // Both arguments are now the destination, since the link and its ends all lie there.
    EXPECT_EQ(1, ZELEx_IfLinkIsValid(destination(), destination(), link, "Link"));
    // A source that is gone: 0, whatever the destination.
    ASSERT_EQ(0, ZELEx_DeleteObjectByUuid(destination(), Uuid(1), "Device"));
    EXPECT_EQ(0, ZELEx_IfLinkIsValid(destination(), destination(), link, "Link"));
    // Two links with one UUID: 0.
    ASSERT_EQ(0, ZELEx_CopyObjectByUuid(source(), source(), link, "Link"));
    EXPECT_EQ(0, ZELEx_IfLinkIsValid(source(), source(), link, "Link"));

    // A failed step answers 0 at once: nothing after it runs.
    ZELRV_Test_ClearFaults();
    // The second argument is how many calls of the named function fail. One is enough, because the
    // criteria allocation is the first step checked.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectCriteria_Allocate", 1, ZELEX_RC_NO_MEMORY));
    // The answer would be 0 here in any case, since a's copy was deleted from the destination
    // above. Only the call counts below show that the check stopped early.
    EXPECT_EQ(0, ZELEx_IfLinkIsValid(destination(), destination(), link, "Link"));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectCriteria_Add"));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
}

// IfLinkIsValidEx asks more than the plain check. b, the destination end, must be the child of an
// inclusion. The link's dest_seq must also equal that inclusion's child_sequence_no.
TEST_F(Links, ValidityBySequence) {
    ZELEx_UUID link{};
    ASSERT_EQ(0, ZELEx_CreateLinkEx(source(), nullptr, "a", "b", "Device", "Other", &link));
    // A third Device, number 3, to act as the parent of both inclusions.
    Make(source(), "Device", "net", 3);
    ZELEx_UUID to_a{}, to_b{};
    ASSERT_EQ(0, ZELEx_CreateInclusionEx(source(), nullptr, "net", "a", "Device", "Device", &to_a));
    // a is now included, but b is not, so the link fails the sequence check.
    EXPECT_EQ(0, ZELEx_IfLinkIsValidEx(source(), source(), link, "Link"));  // b is included nowhere
    ASSERT_EQ(0, ZELEx_CreateInclusionEx(source(), nullptr, "net", "b", "Device", "Other", &to_b));
    EXPECT_EQ(1, ZELEx_IfLinkIsValidEx(source(), source(), link, "Link"));
    // Values are set as strings. A dest_seq of 3 no longer matches the sequence number of b's
    // inclusion, which has not been set.
    ASSERT_EQ(0, ZELEx_SetILPValueByUuid(source(), "Link", link, "dest_seq", "3"));
    EXPECT_EQ(0, ZELEx_IfLinkIsValidEx(source(), source(), link, "Link"));
    // Giving b's inclusion the same sequence number, 3, makes the link valid again.
    ASSERT_EQ(0, ZELEx_SetILPValueByUuid(source(), "Inclusion", to_b, "child_sequence_no", "3"));
    EXPECT_EQ(1, ZELEx_IfLinkIsValidEx(source(), source(), link, "Link"));
    // The plain check still passes once the sequence check does.
    EXPECT_EQ(1, ZELEx_IfLinkIsValid(source(), source(), link, "Link"));
}

// A separate fixture name for the trace tests, with the same setup as Links.
class LinkTrace : public Links {};

TEST_F(LinkTrace, CreationLines) {
    // Returns true once the test has run in a child process with tracing on; only the run that
    // gets false makes the checks.
    if (objects_test::RanInTracingChild()) return;
    {
        // Collects the trace lines written after it is made, so each block sees only its own
        // operation.
        objects_test::TraceTail tail;
        ZELRV_Test_ClearFaults();
        ASSERT_EQ(0, ZELEx_CreateLink(source(), "a", "b", "Device", "Other"));
        // The plain CreateLink goes through CreateLinkEx, as the first trace line shows, and
        // creates one object.
        EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Object_Create"));
        const auto lines = tail.Lines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ("ZELEx_CreateLinkEx: Started..", lines[0]);
        EXPECT_EQ("ZELEx_CreateLinkEx: No link class supplied, assuming <Link>", lines[1]);
        // The second-to-last line is checked only after its ": " prefix, because the name that
        // prefix carries depends on which function traced last.
        const std::string created = lines[lines.size() - 2];
        EXPECT_EQ("Link created successfully", created.substr(created.find(": ") + 2));
    }
    {
        objects_test::TraceTail tail;
        ZELRV_Test_ClearFaults();
        // The next five ZELRV_Object_Create calls fail with ZELEX_RC_DATABASE. The trace prints
        // that code as rc=29.
        ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Object_Create", 5, ZELEX_RC_DATABASE));
        EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_CreateLinkEx(source(), "Cable", "a", "b", "Device", "Other", nullptr));
        const auto lines = tail.Lines();
        ASSERT_GE(lines.size(), 3u);
        // With a class supplied, the second line names it instead of assuming Link.
        EXPECT_EQ("ZELEx_CreateLinkEx: Link class supplied <Cable>", lines[1]);
        const std::string failed = lines[lines.size() - 2];
        EXPECT_EQ("Unable to create/delete link object, rc=29", failed.substr(failed.find(": ") + 2));
    }
}

}  // namespace
