// session.h - a zelex session for tests (header-only: the test program links
// libzelex itself).
#ifndef ZELEX_TEST_SUPPORT_SESSION_H
#define ZELEX_TEST_SUPPORT_SESSION_H

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/repository.h"
#include "support/server.h"
#include "support/temp_dir.h"
#include "zelex.h"

namespace zelex_test {

// A session opened with ZELEx_StartUp and closed with ZELEx_ShutDown.
class Session {
public:
    explicit Session(const std::filesystem::path &repository_path, const char *client = "zelex-test") {
        rc_ = ZELEx_StartUp(repository_path.c_str(), client, &repository_, &kernel_, "", "");
    }
    ~Session() { Close(); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Shuts the session down now; returns ZELEx_ShutDown's code (0 when
    // nothing was open).
    int32_t Close() {
        int32_t rc = 0;
        if (repository_ != nullptr || kernel_ != nullptr) rc = ZELEx_ShutDown(repository_, kernel_);
        repository_ = nullptr;
        kernel_ = nullptr;
        return rc;
    }

    int32_t rc() const { return rc_; }  // ZELEx_StartUp's code
    ZELRV_Repository *repository() const { return repository_; }
    ZELRV_Kernel *kernel() const { return kernel_; }

private:
    int32_t rc_ = 0;
    ZELRV_Repository *repository_ = nullptr;
    ZELRV_Kernel *kernel_ = nullptr;
};

// Fixture: a fresh repository made from Schema() in a temporary folder (or,
// against a test server, in a schema of its own: support/server.h), with a
// session open on it.  TearDown closes the session and checks that no
// repository-side handle is left open (the store's handle count is back to
// where it was before SetUp).  Injected faults are cleared before and after.
class RepositoryTest : public ::testing::Test {
protected:
    // The schema text loaded into the repository (docs/schema.md).
    virtual std::string Schema() const { return {}; }

    void SetUp() override {
        ZELRV_Test_ClearFaults();
        handles_before_ = ZELRV_Test_OpenHandles();
        std::string error;
        ASSERT_EQ(0, CreateRepository(repository_path(), Schema(), &error)) << error;
        session_.emplace(repository_path());
        ASSERT_EQ(0, session_->rc());
    }
    void TearDown() override {
        ZELRV_Test_ClearFaults();
        session_.reset();
        EXPECT_EQ(handles_before_, ZELRV_Test_OpenHandles()) << "repository-side handles left open";
    }

    std::filesystem::path repository_path() const { return name_.str(); }
    ZELRV_Repository *repository() const { return session_->repository(); }
    ZELRV_Kernel *kernel() const { return session_->kernel(); }
    const TempDir &dir() const { return dir_; }

private:
    TempDir dir_;
    TestRepositoryName name_{dir_ / "repository.db"};
    std::optional<Session> session_;
    int32_t handles_before_ = 0;
};

}  // namespace zelex_test

#endif  // ZELEX_TEST_SUPPORT_SESSION_H
