// Status and severity as integers, severity names and the translation of
// status numbers between repositories.
#include <cstring>
#include <string>

#include "repository/objects/objects_fixture.h"

namespace {

// Deletes the status name `name` (StatusName objects have no UUID).
void DeleteStatusName(ZELRV_Repository *repository, const char *name) {
    // StatusName objects are matched by name, since they have no UUID.
    ZELRV_ObjectCriteria *criteria = nullptr;
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
    ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(name)), name, 0, 1);
    int32_t deleted = 0;
    EXPECT_EQ(0, ZELRV_Object_Delete(repository, "StatusName", criteria, &deleted));
    // Exactly one object of that name is expected.
    EXPECT_EQ(1, deleted);
    ZELRV_ObjectCriteria_Free(&criteria);
}

// "one" is given severity 3 and status -6. The two "twin" objects make a name that does not
// identify one object.
class Status : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "one", 1);
        Create("Device", "twin", 2);
        Create("Device", "twin", 3);
        ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "one", "severity", "3"));
        ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "one", "status_no", "-6"));
    }
};

// Both readers return 999 for every failure: missing object, duplicate name, unknown class, or a
// class without the property.
TEST_F(Status, ReadersGiveTheValueOr999) {
    struct Case {
        const char *cls, *object;
        int32_t severity, status;
    } cases[] = {
        {"Device", "one", 3, -6},       {"Device", "missing", 999, 999},
        {"Device", "twin", 999, 999},    // not one object
        {"Nowhere", "one", 999, 999},    // unknown class
        {"Inclusion", "one", 999, 999},  // a class without the properties
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "/" + c.object);
        EXPECT_EQ(c.severity, ZELEx_GetSeverity(repository(), c.cls, c.object));
        EXPECT_EQ(c.status, ZELEx_GetStatus(repository(), c.cls, c.object));
    }
    // 25 failing selects outlast the attempts, so the database error also ends in 999.
    ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 25, ZELRV_RC_DATABASE);
    EXPECT_EQ(999, ZELEx_GetSeverity(repository(), "Device", "one"));
}

TEST_F(Status, SeverityNames) {
    ZELRV_Test_ClearFaults();
    // Severities outside 0 to 9 (here -1 and 10) give "" without calling ZELRV_Severity_GetName.
    const char *first = ZELEx_GetSeverityName(repository(), -1);
    EXPECT_STREQ("", first);
    EXPECT_STREQ("", ZELEx_GetSeverityName(repository(), 10));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Severity_GetName")) << "out of range: no repository call";

    EXPECT_STREQ("Unknown", ZELEx_GetSeverityName(repository(), 0));
    const char *name = ZELEx_GetSeverityName(repository(), 9);
    EXPECT_STREQ("Unmanaged", name);
    // Two repository calls, for 0 and 9. The out-of-range calls made none.
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_Severity_GetName"));
    // The result is a pointer to one buffer shared by all calls. Asking for 6 rewrites the text
    // behind name, and the pointer from the -1 call is the same buffer.
    ZELEx_GetSeverityName(repository(), 6);
    EXPECT_STREQ("Critical", name) << "one buffer, overwritten by the next call";
    EXPECT_EQ(first, name);

    // A 29 is retried; a failed lookup leaves the empty text.
    ZELRV_Test_InjectFault("ZELRV_Severity_GetName", 2, ZELRV_RC_DATABASE);
    // Two failures are recovered from by the retry loop.
    EXPECT_STREQ("Major", ZELEx_GetSeverityName(repository(), 5));
    ZELRV_Test_InjectFault("ZELRV_Severity_GetName", 5, ZELRV_RC_DATABASE);
    // Five failures are more than the attempts allow here, so the name stays "".
    EXPECT_STREQ("", ZELEx_GetSeverityName(repository(), 5));
    ZELRV_Test_ClearFaults();
    // Deleting the StatusName "Minor" leaves severity 4 without a name, so the lookup gives "".
    DeleteStatusName(repository(), "Minor");
    EXPECT_STREQ("", ZELEx_GetSeverityName(repository(), 4));
}

TEST_F(Status, StatusNumbersTranslateByName) {
    // A second repository where "Major" is 15 and "Minor" is missing.
    const zelex_test::TestRepositoryName other_name(dir() / "other.db");
    ASSERT_EQ(0, zelex_test::CreateRepository(other_name.str()));
    zelex_test::Session other(other_name.str());
    ASSERT_EQ(0, other.rc());
    // In the second repository, the StatusName "Major" gets number 15 and "Minor" is deleted.
    ASSERT_EQ(0, ZELEx_SetILPValue(other.repository(), "StatusName", "Major", "number", "15"));
    DeleteStatusName(other.repository(), "Minor");

    struct Case {
        int32_t status;
        int32_t rc;
        int32_t mapped;
    } cases[] = {
        {5, 0, 15},    // Major
        {1, 0, 1},     // Normal
        {4, 16, -1},   // Minor: not in the destination
        {42, 16, -1},  // no name in the source
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        int32_t mapped = -1;
        EXPECT_EQ(c.rc, ZELEx_MapStatusNo(repository(), other.repository(), c.status, &mapped));
        EXPECT_EQ(c.mapped, mapped);
    }
}

}  // namespace
