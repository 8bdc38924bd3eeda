// Batches: many changes in one transaction, each change still undoing
// itself when it fails, the whole committed or undone at the end.
#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

class BatchTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &other_, nullptr, nullptr));
    }
    void TearDown() override {
        ZELRV_Repository_Disconnect(&other_);
        RepositoryTest::TearDown();
    }
    // The number of Routers named `name`, seen through `repo`.
    int32_t Routers(const std::string &name, ZELRV_Repository *repo) {
        return CountByText("Router", "name", name, repo);
    }

    ZELRV_Repository *other_ = nullptr;  // a second connection to the same file
};

TEST_F(BatchTest, CommittedTogetherOrUndoneTogether) {
    struct Case {
        int32_t commit;
        int32_t after;  // Routers "r" seen afterwards through the other connection
    } cases[] = {{1, 2}, {0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commit);
        ASSERT_EQ(0, ZELRV_Object_Delete(repo_, "Router", nullptr, nullptr));
        ASSERT_EQ(0, ZELRV_Repository_BeginBatch(repo_));
        ASSERT_EQ(0, CreateNamed("Router", "r", 1));
        // A change that fails in the batch undoes itself only.
        EXPECT_EQ(ZELRV_RC_REQUIRED_MISSING, CreateNamed("Router", "no-ip", 2, nullptr));
        ASSERT_EQ(0, CreateNamed("Router", "r", 3));
        EXPECT_EQ(2, Routers("r", repo_));
        EXPECT_EQ(0, Routers("no-ip", repo_));
        EXPECT_EQ(0, Routers("r", other_));  // nothing shows outside before the end
        ASSERT_EQ(0, ZELRV_Repository_EndBatch(repo_, c.commit));
        EXPECT_EQ(c.after, Routers("r", other_));
    }
}

// An update the database itself refuses inside a batch (a server refuses a
// text its encoding cannot hold; a file keeps any bytes) undoes itself
// only: the batch goes on and commits the rest.
TEST_F(BatchTest, AnUpdateTheDatabaseRefusesUndoesItselfOnly) {
    ASSERT_EQ(0, ZELRV_Repository_BeginBatch(repo_));
    ASSERT_EQ(0, CreateNamed("Router", "r", 1));
    ZELRV_ObjectCriteria *criteria = nullptr;
    ZELRV_PropertyList *list = nullptr;
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, 1, "r", 0, 1));
    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 1));
    ASSERT_EQ(0, ZELRV_PropertyList_Add(list, "notes", ZELRV_TYPE_TEXT, 4, "ab\xff\xfe", 0));
    int32_t count = -1;
    EXPECT_EQ(zelex_test::OnServer() ? ZELRV_RC_OPERATION_FAILED : 0,
              ZELRV_Object_Update(repo_, "Router", criteria, list, &count));
    ZELRV_PropertyList_Free(&list);
    ZELRV_ObjectCriteria_Free(&criteria);
    ASSERT_EQ(0, CreateNamed("Router", "r", 2));
    EXPECT_EQ(0, ZELRV_Repository_EndBatch(repo_, 1));
    EXPECT_EQ(2, Routers("r", other_));
}

TEST_F(BatchTest, Misuse) {
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Repository_EndBatch(repo_, 1));
    ASSERT_EQ(0, ZELRV_Repository_BeginBatch(repo_));
    EXPECT_EQ(ZELRV_RC_CONNECTION_BUSY, ZELRV_Repository_BeginBatch(repo_));
    if (zelex_test::OnServer()) {
        // A server lets other connections write meanwhile.
        EXPECT_EQ(0, ZELRV_Repository_BeginBatch(other_));
        EXPECT_EQ(0, ZELRV_Repository_EndBatch(other_, 1));
    } else {
        // Another connection cannot write the file meanwhile (busy, so repeatable).
        EXPECT_EQ(ZELRV_RC_DATABASE, ZELRV_Repository_BeginBatch(other_));
    }
    EXPECT_EQ(0, ZELRV_Repository_EndBatch(repo_, 1));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_BeginBatch(nullptr));
}

TEST_F(BatchTest, OpenWhenTheConnectionClosesIsUndone) {
    ASSERT_EQ(0, ZELRV_Repository_BeginBatch(repo_));
    ASSERT_EQ(0, CreateNamed("Router", "r", 1));
    ASSERT_EQ(0, ZELRV_Repository_Disconnect(&repo_));
    EXPECT_EQ(0, Routers("r", other_));
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &repo_, nullptr, nullptr));
    EXPECT_EQ(0, CreateNamed("Router", "r", 1));  // the connection works as before
    EXPECT_EQ(1, Routers("r", other_));
}

}  // namespace
}  // namespace moxrv_test
