// Connecting and disconnecting Visual Basic-style callers.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>

#include "repository/vb/vb_support.h"
#include "support/repository.h"
#include "support/temp_dir.h"
#include "vbzelex.h"

namespace {

// Each test gets a fresh repository file in its own temporary directory. SetUp clears injected
// faults and notes how many handles are open, and TearDown compares against that count, so a test
// that leaves a kernel or connection open fails even when its own checks pass.
class Connect : public ::testing::Test {
protected:
    void SetUp() override {
        ZELRV_Test_ClearFaults();
        handles_ = ZELRV_Test_OpenHandles();
        ASSERT_EQ(0, zelex_test::CreateRepository(path()));
    }
    void TearDown() override {
        ZELRV_Test_ClearFaults();
        EXPECT_EQ(handles_, ZELRV_Test_OpenHandles()) << "kernels or connections left open";
    }
    std::string path() const { return (dir_ / "repository.db").string(); }

    // The buffer starts empty, so if ZELRV_Kernel_GetClientName fails and writes nothing, the
    // expectation reports it and the name compares as an empty string.
    static std::string ClientName(intptr_t kernel) {
        char name[64] = "";
        EXPECT_EQ(0, ZELRV_Kernel_GetClientName(reinterpret_cast<ZELRV_Kernel *>(kernel), name, sizeof name));
        return name;
    }

private:
    zelex_test::TempDir dir_;
    int32_t handles_ = 0;
};

TEST_F(Connect, ConnectsAndDisconnects) {
    intptr_t kernel = 0, repository = 0;
    ASSERT_EQ(0, VBZELEx_RepositoryConnect(&kernel, &repository, path().c_str(), "", ""));
    EXPECT_NE(0, kernel);
    EXPECT_NE(0, repository);
    // The connect names its client from the process id and the calling thread id, e.g.
    // "vbzelex:1234:1234" on the main thread.
    EXPECT_EQ("vbzelex:" + std::to_string(getpid()) + ":" + std::to_string(gettid()), ClientName(kernel));
    {
        // The inner block destroys the ArrayVar, releasing the class array before the disconnect
        // below.
        vb_test::ArrayVar classes;
        EXPECT_EQ(0, VBZELEx_EnumClasses(repository, &classes.array));
        EXPECT_EQ(4u, vb_test::ReadStrings(classes.array).size());
    }
    EXPECT_EQ(0, VBZELEx_RepositoryDisconnect(kernel, repository));
}

TEST_F(Connect, ThreadsConnectUnderNamesOfTheirOwn) {
    std::string names[2];
    for (std::string &name : names) {
        // Each thread is joined before the next starts, so the two connections never overlap; the
        // names must still differ through the thread id. A failed ASSERT_EQ returns only from the
        // lambda.
        std::thread([&] {
            intptr_t kernel = 0, repository = 0;
            ASSERT_EQ(0, VBZELEx_RepositoryConnect(&kernel, &repository, path().c_str(), nullptr, nullptr));
            name = ClientName(kernel);
            EXPECT_EQ(0, VBZELEx_RepositoryDisconnect(kernel, repository));
        }).join();
    }
    const std::string process = "vbzelex:" + std::to_string(getpid()) + ":";
    // rfind with position 0 returns 0 only when the name begins with the process prefix.
    EXPECT_EQ(0u, names[0].rfind(process, 0)) << names[0];
    EXPECT_EQ(0u, names[1].rfind(process, 0)) << names[1];
    EXPECT_NE(names[0], names[1]);
}

TEST_F(Connect, AFailedConnectStopsItsKernel) {
    intptr_t kernel = 0, repository = 0;
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY,
              VBZELEx_RepositoryConnect(&kernel, &repository, (path() + ".missing").c_str(), "", ""));
    EXPECT_EQ(0, kernel);
    EXPECT_EQ(0, repository);
    // The failed connect had started a kernel, and exactly one stop call is counted for it.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Kernel_Stop"));

    // A kernel that does not start: its code, and no connect.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Kernel_Start", 1, ZELRV_RC_NO_MEMORY));
    EXPECT_EQ(ZELRV_RC_NO_MEMORY, VBZELEx_RepositoryConnect(&kernel, &repository, path().c_str(), "", ""));
    // The earlier failed connect counted one repository connect; subtracting it shows this call,
    // whose kernel did not start, added none.
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Repository_Connect") - 1);
    EXPECT_EQ(ZELEX_RC_INVALID_POINTER, VBZELEx_RepositoryConnect(nullptr, &repository, path().c_str(), "", ""));
}

TEST_F(Connect, DisconnectCodes) {
    ZELRV_Test_ClearFaults();
    // Zero for both handles succeeds without calling either the disconnect or the stop.
    EXPECT_EQ(0, VBZELEx_RepositoryDisconnect(0, 0));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Repository_Disconnect"));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Kernel_Stop"));

    intptr_t kernel = 0, repository = 0;
    ASSERT_EQ(0, VBZELEx_RepositoryConnect(&kernel, &repository, path().c_str(), "", ""));
    // A kernel of 0: the disconnect's code.
    EXPECT_EQ(0, VBZELEx_RepositoryDisconnect(0, repository));
    EXPECT_EQ(0, VBZELEx_RepositoryDisconnect(kernel, 0));

    // Both fail: the disconnect's failure wins, and both were tried.
    ASSERT_EQ(0, VBZELEx_RepositoryConnect(&kernel, &repository, path().c_str(), "", ""));
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Repository_Disconnect", 1, ZELRV_RC_DATABASE));
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Kernel_Stop", 1, ZELRV_RC_INVALID_KERNEL));
    // Both injected faults fire, and the code returned is the repository disconnect's.
    EXPECT_EQ(ZELRV_RC_DATABASE, VBZELEx_RepositoryDisconnect(kernel, repository));
    // (The injected failures left both open.)  Only the stop fails: its code.
    EXPECT_EQ(0, VBZELEx_RepositoryDisconnect(0, repository));
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Kernel_Stop", 1, ZELRV_RC_INVALID_KERNEL));
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, VBZELEx_RepositoryDisconnect(kernel, 0));
    // The injected fault was used up by the call above, so this stop succeeds and TearDown finds
    // no handle left open.
    EXPECT_EQ(0, VBZELEx_RepositoryDisconnect(kernel, 0));
}

TEST_F(Connect, DialogWithoutTerminalStopsItsKernel) {
    // A child in a session of its own has no controlling terminal.
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // The child calls _exit with 0 only when all checks hold, because the parent sees nothing
        // of the child except its exit status.
        setsid();
        intptr_t kernel = 0, repository = 0;
        const int32_t rc = VBZELEx_RepositoryConnectDialog(&kernel, &repository);
        const bool ok = rc == 22 && kernel == 0 && repository == 0 && ZELRV_Test_OpenHandles() == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Connect, DialogReadsTheRepositoryFromTheTerminal) {
    // The child's controlling terminal is a pseudo-terminal this test types into.
    int terminal = -1;
    // forkpty makes the pseudo-terminal the child's controlling terminal and gives the parent its
    // other end in terminal.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_NE(-1, child);
    if (child == 0) {
        intptr_t kernel = 0, repository = 0;
        const int32_t rc = VBZELEx_RepositoryConnectDialog(&kernel, &repository);
        const bool ok = rc == 0 && kernel != 0 && repository != 0 &&
                        VBZELEx_RepositoryDisconnect(kernel, repository) == 0 && ZELRV_Test_OpenHandles() == 0;
        _exit(ok ? 0 : 1);
    }
    const std::string answer = path() + "\n";
    ASSERT_EQ(static_cast<ssize_t>(answer.size()), write(terminal, answer.data(), answer.size()));
    // Drain what the child writes (the prompt, the echo) until it ends.
    char buffer[256];
    // The loop ends once read returns 0 or an error, which happens when the child's side of the
    // terminal is closed.
    while (read(terminal, buffer, sizeof buffer) > 0) {}
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
