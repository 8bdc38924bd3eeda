// Fault injection: the next N calls of a named function return a code.
#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

// Clears pending faults before the fixture's own teardown, whose disconnect and kernel stop could
// otherwise take a fault a test left unused.
class FaultsTest : public RepositoryTest {
protected:
    void TearDown() override {
        ZELRV_Test_ClearFaults();
        RepositoryTest::TearDown();
    }
};

TEST_F(FaultsTest, NextCallsFailThenWorkAgain) {
    // Starts with no pending faults, so the three injected failures are the only ones this loop
    // meets.
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 3, ZELRV_RC_DATABASE));
    std::vector<int32_t> codes;
    for (int i = 0; i < 4; ++i) {
        // A non-null start value shows that a failing select writes null into the list pointer
        // rather than leaving it as it was.
        ZELRV_ObjectList *list = reinterpret_cast<ZELRV_ObjectList *>(0x1);  // must come back null
        int32_t count = 0;
        codes.push_back(ZELRV_ObjectList_Select(repo_, "Router", nullptr, nullptr, 0, &list, &count, 0, nullptr));
        if (codes.back() != 0) {
            EXPECT_EQ(nullptr, list);
        }
        // Called on every round, failed or not, so the free count below includes frees of a null
        // list.
        ZELRV_ObjectList_Free(&list);
    }
    // The first three calls return the injected code; the fourth runs normally once the count of
    // three is used up.
    EXPECT_EQ((std::vector<int32_t>{29, 29, 29, 0}), codes);
    // Failed calls are counted as calls too.
    EXPECT_EQ(4, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    EXPECT_EQ(4, ZELRV_Test_CallCount("ZELRV_ObjectList_Free"));
}

TEST_F(FaultsTest, AFailedCreateChangesNothing) {
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Object_Create", 1, ZELRV_RC_DATABASE));
    // The single injected failure is taken by this create.
    EXPECT_EQ(ZELRV_RC_DATABASE, CreateNamed("Router", "r", 1));
    EXPECT_EQ(0, CountByText("Router", "name", "r"));
    // The same uuid and name are accepted on the retry, so the failed create left nothing behind
    // to clash with.
    EXPECT_EQ(0, CreateNamed("Router", "r", 1));
    EXPECT_EQ(1, CountByText("Router", "name", "r"));
}

// A failed stop or disconnect released nothing, so the caller keeps the
// handle and can release it later (nothing leaks).
TEST_F(FaultsTest, AFailedStopOrDisconnectKeepsTheHandle) {
    // A kernel and connection of the test's own, apart from the fixture's, so both can be left
    // after a failed release and released here.
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repo = nullptr;
    ASSERT_EQ(0, ZELRV_Kernel_Start("faults", &kernel, 0));
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel, path_.c_str(), &repo, nullptr, nullptr));
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Repository_Disconnect", 1, ZELRV_RC_DATABASE));
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Kernel_Stop", 1, ZELRV_RC_INVALID_KERNEL));
    EXPECT_EQ(ZELRV_RC_DATABASE, ZELRV_Repository_Disconnect(&repo));
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Kernel_Stop(&kernel));
    ASSERT_NE(nullptr, repo);
    ASSERT_NE(nullptr, kernel);
    char name[ZELRV_STATUS_NAME_SIZE];
    // The connection still answers after its failed disconnect.
    EXPECT_EQ(0, ZELRV_Severity_GetName(repo, 1, name));
    // Each fault was set for one call, so the second disconnect and stop succeed and release both
    // handles.
    EXPECT_EQ(0, ZELRV_Repository_Disconnect(&repo));
    EXPECT_EQ(0, ZELRV_Kernel_Stop(&kernel));
}

TEST_F(FaultsTest, ControlRefusesWhatItCannotDo) {
    // Only known function names, a non-null name and a non-negative count are accepted.
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Test_InjectFault("ZELRV_NoSuchFunction", 1, 29));
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Test_InjectFault(nullptr, 1, 29));
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Test_InjectFault("ZELRV_Object_Create", -1, 29));
    // A failing free would leak: frees are counted, never failed.
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Test_InjectFault("ZELRV_ObjectList_Free", 1, 29));
    // An unknown name has no count and gives -1.
    EXPECT_EQ(-1, ZELRV_Test_CallCount("ZELRV_NoSuchFunction"));
    // Clearing removes pending faults.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Severity_GetName", 5, 16));
    ZELRV_Test_ClearFaults();
    char name[ZELRV_STATUS_NAME_SIZE];
    EXPECT_EQ(0, ZELRV_Severity_GetName(repo_, 1, name));
    // The cleared faults never fire: the call succeeds and is counted once.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Severity_GetName"));
}

TEST_F(FaultsTest, OpenHandlesCountsEveryKind) {
    int32_t before = ZELRV_Test_OpenHandles();
    ZELRV_ClassCriteria *cc = nullptr;
    ZELRV_ObjectCriteria *oc = nullptr;
    ZELRV_PropertyList *pl = nullptr;
    ZELRV_ClassPropertyList *cl = nullptr;
    ZELRV_InstancePropertyList *il = nullptr;
    ZELRV_ClassCriteria_Allocate(&cc);
    ZELRV_ObjectCriteria_Allocate(&oc, 1);
    ZELRV_PropertyList_Allocate(&pl, 1);
    ZELRV_ClassPropertyList_Allocate(&cl, 1);
    ZELRV_InstancePropertyList_Allocate(&il, 1);
    // Each of the five allocations adds one open handle, whatever its kind.
    EXPECT_EQ(before + 5, ZELRV_Test_OpenHandles());
    ZELRV_ClassCriteria_Free(&cc);
    ZELRV_ObjectCriteria_Free(&oc);
    ZELRV_PropertyList_Free(&pl);
    ZELRV_ClassPropertyList_Free(&cl);
    ZELRV_InstancePropertyList_Free(&il);
    // The fixture's teardown makes the same check against the count taken after setup.
    EXPECT_EQ(before, ZELRV_Test_OpenHandles());
}

}  // namespace
}  // namespace moxrv_test
