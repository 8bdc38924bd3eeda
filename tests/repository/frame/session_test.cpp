// Tests of session start-up and shut-down against the real store.
#include <gtest/gtest.h>

#include "support/repository.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "zelex.h"

namespace {

using zelex_test::CreateRepository;
using zelex_test::TempDir;

// Each test starts from a freshly created repository and a handle count taken after creating it,
// so TearDown can tell when a test leaves a kernel or a connection open.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZELRV_Test_ClearFaults();
        ASSERT_EQ(0, CreateRepository(repository_path()));
        // The snapshot is taken after CreateRepository, so any handles it leaves do not count
        // against the test.
        handles_before_ = ZELRV_Test_OpenHandles();
        // Clears the calls made by CreateRepository, so the call counts checked in tests cover
        // only the test's own calls.
        ZELRV_Test_ClearFaults();  // also resets the call counts
    }
    void TearDown() override {
        ZELRV_Test_ClearFaults();
        EXPECT_EQ(handles_before_, ZELRV_Test_OpenHandles()) << "handles left open";
    }
    std::string repository_path() const { return (dir_ / "repository.db").string(); }

    TempDir dir_;
    int32_t handles_before_ = 0;
};

// On success both out pointers are filled; ShutDown then releases them, which TearDown confirms
// through the handle count.
TEST_F(SessionTest, StartUpAndShutDown) {
    ZELRV_Repository *repository = nullptr;
    ZELRV_Kernel *kernel = nullptr;
    ASSERT_EQ(0, ZELEx_StartUp(repository_path().c_str(), "client", &repository, &kernel, "user", "password"));
    EXPECT_NE(nullptr, repository);
    EXPECT_NE(nullptr, kernel);
    EXPECT_EQ(0, ZELEx_ShutDown(repository, kernel));
}

// The injected kernel-start code, 18, comes back unchanged; Connect is never called and the
// repository pointer stays null.
TEST_F(SessionTest, KernelStartFailureIsReturnedWithoutConnecting) {
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Kernel_Start", 1, 18));
    ZELRV_Repository *repository = nullptr;
    ZELRV_Kernel *kernel = nullptr;
    EXPECT_EQ(18, ZELEx_StartUp(repository_path().c_str(), "client", &repository, &kernel, "", ""));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Repository_Connect"));
    EXPECT_EQ(nullptr, repository);
}

// Whatever the connect failure, from the real store (7 for a missing file) or injected, it is
// returned as is. Connect is called once, with no retry even for 29, and the started kernel is
// stopped once, bringing the handle count back to its baseline.
TEST_F(SessionTest, ConnectFailureStopsTheKernelAgain) {
    struct Case {
        const char *what;
        std::string repository;
        int32_t injected;  // injected connect code, 0: none
        int32_t expected;
    } cases[] = {
        {"missing repository file", (dir_ / "missing.db").string(), 0, 7},
        {"transient database error (not retried)", repository_path(), 29, 29},
        {"login failed", repository_path(), 28, 28},
    };
    for (const auto &c : cases) {
        // Clearing per case resets the call counts, so each case's expected count of 1 holds.
        ZELRV_Test_ClearFaults();
        if (c.injected) {
            ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Repository_Connect", 1, c.injected));
        }
        ZELRV_Repository *repository = nullptr;
        ZELRV_Kernel *kernel = nullptr;
        EXPECT_EQ(c.expected, ZELEx_StartUp(c.repository.c_str(), "client", &repository, &kernel, "", "")) << c.what;
        EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Repository_Connect")) << c.what;
        EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Kernel_Stop")) << c.what;
        EXPECT_EQ(nullptr, repository) << c.what;
        EXPECT_EQ(handles_before_, ZELRV_Test_OpenHandles()) << c.what << ": a kernel is left running";
    }
}

// ShutDown runs both Disconnect and Stop even when the first fails, and returns the larger code:
// 7/5 and 5/7 both give 7, and 0/5 gives 5.
TEST_F(SessionTest, ShutDownReturnsTheGreaterCodeAndTriesBothSteps) {
    struct Case {
        int32_t disconnect_rc;  // 0: the real disconnect runs
        int32_t stop_rc;        // 0: the real stop runs
        int32_t expected;
    } cases[] = {{7, 5, 7}, {0, 5, 5}, {5, 7, 7}, {7, 0, 7}, {0, 0, 0}, {3, 3, 3}};
    for (const auto &c : cases) {
        ZELRV_Repository *repository = nullptr;
        ZELRV_Kernel *kernel = nullptr;
        ASSERT_EQ(0, ZELEx_StartUp(repository_path().c_str(), "client", &repository, &kernel, "", ""));
        ZELRV_Test_ClearFaults();
        if (c.disconnect_rc) ZELRV_Test_InjectFault("ZELRV_Repository_Disconnect", 1, c.disconnect_rc);
        if (c.stop_rc) ZELRV_Test_InjectFault("ZELRV_Kernel_Stop", 1, c.stop_rc);
        // An injected failure leaves its handle open, so the copies are released directly
        // afterwards to restore the handle baseline.
        ZELRV_Repository *repository_copy = repository;
        ZELRV_Kernel *kernel_copy = kernel;
        EXPECT_EQ(c.expected, ZELEx_ShutDown(repository, kernel)) << c.disconnect_rc << "/" << c.stop_rc;
        EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Repository_Disconnect"));
        EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Kernel_Stop"));
        // A failed (injected) step did no work: release for real.
        if (c.disconnect_rc) ZELRV_Repository_Disconnect(&repository_copy);
        if (c.stop_rc) ZELRV_Kernel_Stop(&kernel_copy);
    }
}

// A null handle skips its step: two nulls call nothing, and a lone kernel is still stopped.
TEST_F(SessionTest, ShutDownSkipsNullHandles) {
    EXPECT_EQ(0, ZELEx_ShutDown(nullptr, nullptr));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Repository_Disconnect"));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Kernel_Stop"));

    ZELRV_Kernel *kernel = nullptr;
    ASSERT_EQ(0, ZELRV_Kernel_Start("client", &kernel, 0));
    EXPECT_EQ(0, ZELEx_ShutDown(nullptr, kernel));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Repository_Disconnect"));
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Kernel_Stop"));
}

// The retry count is returned as stored, including zero and negative values.
TEST(RetryCount, IsStoredAsGiven) {
    for (int32_t count : {0, 1, -1, 1000, 5}) EXPECT_EQ(count, ZELEx_SetSQLErrorRetries(count));
}

}  // namespace
