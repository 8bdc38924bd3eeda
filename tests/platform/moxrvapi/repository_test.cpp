// Repository files, kernels, connections and the connect dialog.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ZELRV_Kernel_Start(nullptr, &kernel_, 0)); }
    void TearDown() override {
        ZELRV_Repository_Disconnect(&repo_);
        ZELRV_Kernel_Stop(&kernel_);
    }
    int32_t Connect(const std::string &path) {
        return ZELRV_Repository_Connect(kernel_, path.c_str(), &repo_, "user", "password");
    }
    void Write(const std::string &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    TempDir dir_;
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repo_ = nullptr;
};

TEST_F(FilesTest, CreateTwiceGives42AndKeepsTheFirst) {
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    EXPECT_EQ(ZELRV_RC_CLASS_EXISTS, ZELRV_Repository_Create(path.c_str()));
    EXPECT_EQ(0, Connect(path));
}

TEST_F(FilesTest, FilesThatAreNotRepositoriesGive7) {
    std::string text = dir_.File("text.zrep");
    Write(text, "this is not a database, just some text that is long enough to be read\n");
    std::string empty = dir_.File("empty.zrep");
    Write(empty, "");
    {
        // A SQLite database of someone else.
        std::string path = dir_.File("r.zrep");
        ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
        ASSERT_EQ(0, Connect(path));
        ZELRV_Repository_Disconnect(&repo_);
    }
    std::string corrupt = dir_.File("corrupt.zrep");
    {
        std::string path = dir_.File("r.zrep");
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 4096u);
        for (size_t i = 100; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
        Write(corrupt, bytes);
    }
    for (const std::string &p : {text, empty, corrupt, dir_.File("missing.zrep"), dir_.path()}) {
        EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(p)) << p;
        EXPECT_EQ(nullptr, repo_);
    }
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Create(text.c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Create(empty.c_str()));
    EXPECT_EQ(ZELRV_RC_SYSTEM_ERROR, ZELRV_Repository_Create(dir_.File("no/such/folder.zrep").c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_Create(nullptr));
}

TEST_F(FilesTest, ForeignSqliteDatabaseGives7) {
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    ASSERT_EQ(0, Connect(path));
    // Turn it into someone else's database by removing our marker.
    ZELRV_Repository_Disconnect(&repo_);
    std::string cmd = "sqlite3 '" + path + "' \"DELETE FROM repository_info WHERE key='format'\" 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sqlite3 shell not available";
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(path));
    char text[128];
    long native = -1;
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_GetSQLError(nullptr, text, sizeof text, &native));
}

TEST_F(FilesTest, ReadOnlyRepositoryReadsButRefusesChanges) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    ASSERT_EQ(0, Connect(path));
    char name[ZELRV_STATUS_NAME_SIZE];
    EXPECT_EQ(0, ZELRV_Severity_GetName(repo_, 1, name));
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 2);
    unsigned char uuid[16] = {1};
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 1, "a", 0);
    EXPECT_EQ(ZELRV_RC_OPERATION_FAILED, ZELRV_Object_Create(repo_, "ManagedObject", list));
    ZELRV_PropertyList_Free(&list);
    char text[128];
    long native = 0;
    ZELRV_Repository_GetSQLError(repo_, text, sizeof text, &native);
    EXPECT_NE(0, native);
    EXPECT_NE('\0', text[0]);
}

TEST_F(FilesTest, KernelAndConnectionArguments) {
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Repository_Connect(nullptr, path.c_str(), &repo_, nullptr, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_Connect(kernel_, path.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Connect(kernel_, nullptr, &repo_, nullptr, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Kernel_Start("x", nullptr, 0));
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Kernel_Stop(nullptr));
    ZELRV_Kernel *none = nullptr;
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Kernel_Stop(&none));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Disconnect(&repo_));
    ASSERT_EQ(0, Connect(path));
    char text[16] = "x";
    long native = -1;
    EXPECT_EQ(0, ZELRV_Repository_GetSQLError(repo_, text, sizeof text, &native));
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, native);
    EXPECT_EQ(0, ZELRV_Repository_Disconnect(&repo_));
    EXPECT_EQ(nullptr, repo_);
}

TEST_F(FilesTest, DialogWithoutTerminalFailsCleanly) {
    ZELRV_ConnectionRecord record{};
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Dialog_Run(kernel_, &record));  // not initialised
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Dialog_Init(nullptr, 1));
    ASSERT_EQ(0, ZELRV_Dialog_Init(kernel_, 1));
    // A child without a controlling terminal runs the dialog.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        _exit(ZELRV_Dialog_Run(kernel_, &record));
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(22, WEXITSTATUS(status));
    // A record the kernel did not fill is refused.
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_Repository_ConnectDialog(kernel_, &record, &repo_));
    EXPECT_EQ(nullptr, repo_);
}

}  // namespace
}  // namespace moxrv_test
