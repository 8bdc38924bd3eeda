// Repository files whose tables were changed behind the store's back: a
// connection refuses them with 7 and says why, and a connection opened
// before the damage gets errors, never a column's name for its value.
#include "platform/moxrvapi/fixture.h"
#include "support/sql.h"

namespace moxrv_test {
namespace {

using zelex_test::SqlValue;

class DamagedTest : public RepositoryTest {
protected:
    // Makes a fresh repository `name` with the sample schema; gives its path.
    std::string MakeRepository(const std::string &name) {
        std::string path = dir_.File(name);
        ZELRV_Repository *repo = nullptr;
        char error[256] = "";
        EXPECT_EQ(0, ZELRV_Repository_Create(path.c_str()));
        EXPECT_EQ(0, ZELRV_Repository_Connect(kernel_, path.c_str(), &repo, nullptr, nullptr));
        EXPECT_EQ(0, ZELRV_Schema_LoadText(repo, kNetworkSchema, error, sizeof error)) << error;
        ZELRV_Repository_Disconnect(&repo);
        return path;
    }

    // Connects to `path`; on failure `why` holds the reason the store kept.
    int32_t Connect(const std::string &path, std::string *why) {
        ZELRV_Repository *repo = nullptr;
        int32_t rc = ZELRV_Repository_Connect(kernel_, path.c_str(), &repo, nullptr, nullptr);
        char text[512] = "#";
        EXPECT_EQ(0, ZELRV_Repository_GetOpenError(text, sizeof text));
        *why = text;
        EXPECT_EQ(rc == 0, repo != nullptr);
        ZELRV_Repository_Disconnect(&repo);
        return rc;
    }
};

TEST_F(DamagedTest, TablesThatDoNotMatchTheCatalogueGive7WithTheReason) {
    ZELEX_SKIP_ON_SERVER();
    struct Case {
        const char *what;
        const char *damage;  // SQL run on the file
        const char *reason;  // part of the reason kept for ZELRV_Repository_GetOpenError
    } cases[] = {
        {"column renamed", "ALTER TABLE \"obj_Device\" RENAME COLUMN ip_address TO ip_addr",
         "class Device: column 13 of \"obj_Device\" is \"ip_addr\" TEXT where the catalogue has \"ip_address\" TEXT"},
        {"last column dropped", "ALTER TABLE \"obj_Device\" DROP COLUMN notes",
         "class Device: column 20 of \"obj_Device\" is missing (the catalogue has \"notes\")"},
        {"column added", "ALTER TABLE \"obj_Router\" ADD COLUMN extra TEXT",
         "class Router: column 22 of \"obj_Router\" is \"extra\" TEXT, which the catalogue lacks"},
        {"column of another type",
         "DROP TABLE \"obj_StatusName\"; CREATE TABLE \"obj_StatusName\"(\"number\" TEXT, \"name\" TEXT)",
         "class StatusName: column 1 of \"obj_StatusName\" is \"number\" TEXT where the catalogue has \"number\" "
         "INTEGER"},
        {"table dropped", "DROP TABLE \"obj_Switch\"", "class Switch: table \"obj_Switch\" is missing"},
        {"catalogue column renamed", "ALTER TABLE instance_property RENAME COLUMN required TO req",
         "no such column: required"},
        {"CLP column renamed", "ALTER TABLE class_property RENAME COLUMN value TO val", "no such column: value"},
    };
    std::string why;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = MakeRepository("damaged-" + std::to_string(n++) + ".zrep");
        ASSERT_EQ(0, Connect(path, &why));
        EXPECT_EQ("", why);
        ASSERT_EQ("", SqlValue(path, c.damage));
        EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(path, &why));
        EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
    }
    // A good file connects again, and the reason is gone.
    EXPECT_EQ(0, Connect(path_, &why));
    EXPECT_EQ("", why);
}

// The file is damaged while a connection is open: reads and criteria on the
// lost column fail instead of giving its name as the value or matching
// every object.
TEST_F(DamagedTest, AnOpenConnectionGetsErrorsNotTheColumnName) {
    ZELEX_SKIP_ON_SERVER();
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1, "10.0.0.1"));
    ASSERT_EQ(0, CreateNamed("Router", "r2", 2, "10.0.0.2"));
    ASSERT_EQ(1, CountByText("Router", "ip_address", "10.0.0.1"));
    ASSERT_EQ("", SqlValue(path_, "ALTER TABLE \"obj_Router\" RENAME COLUMN ip_address TO ip_addr"));

    // Every object, every property: the select itself fails.
    ZELRV_ObjectList *list = nullptr;
    int32_t count = -1;
    EXPECT_EQ(ZELRV_RC_OPERATION_FAILED,
              ZELRV_ObjectList_Select(repo_, "Router", nullptr, nullptr, 0, &list, &count, 0, nullptr));
    EXPECT_EQ(nullptr, list);
    char text[256] = "";
    long native = 0;
    ZELRV_Repository_GetSQLError(repo_, text, sizeof text, &native);
    EXPECT_STREQ("no such column: ip_address", text);
    // A criterion on the column matches nothing and says so.
    EXPECT_EQ(-ZELRV_RC_OPERATION_FAILED, CountByText("Router", "ip_address", "ip_address"));
    // A change through it changes nothing.
    EXPECT_EQ(ZELRV_RC_OPERATION_FAILED, CreateNamed("Router", "r3", 3, "10.0.0.3"));
    EXPECT_EQ("2", SqlValue(path_, "SELECT count(*) FROM \"obj_Router\""));
}

}  // namespace
}  // namespace moxrv_test
