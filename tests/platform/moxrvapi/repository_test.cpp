// Repository files, kernels, connections and the connect dialog.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "platform/moxrvapi/fixture.h"
#include "support/sql.h"

namespace moxrv_test {
namespace {

// What an unprivileged process saw of a repository it may not change.
struct ReadOnlyOutcome {
    // Every field starts at a value no real outcome uses (-1, or 0 for native), so a field the
    // child never set stays distinguishable; the parent also overwrites connect with -2 when the
    // child ends abnormally.
    int32_t connect = -1;     // ZELRV_Repository_Connect
    int32_t subclasses = -1;  // number of subclasses of "Device" read back
    int32_t status = -1;      // ZELRV_Severity_GetName of 1
    int32_t create = -1;      // ZELRV_Object_Create
    long native = 0;          // native error after the create
    int32_t handles = -1;     // handles left open at the end
};

// Runs the reads and one write on `path` in a child process that, when the
// tests run as root, first drops to the unprivileged user 65534 (file
// modes do not bind root).  The child's findings come back through a pipe.
ReadOnlyOutcome TryAsUnprivileged(const std::string &path) {
    // out keeps its defaults when the pipe cannot be made or the fork fails, so the caller then
    // sees connect == -1 rather than a result.
    ReadOnlyOutcome out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    pid_t pid = fork();
    // The child closes the read end and leaves only through _exit, so the test framework's
    // teardown and exit handlers never run a second time in the child.
    if (pid == 0) {
        close(fds[0]);
        // setgroups and setgid must come before setuid, because once the uid is dropped the
        // process may no longer change its groups or gid; exit code 2 marks a failed drop, which
        // the parent turns into connect -2.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        ReadOnlyOutcome r;
        // Counted before the kernel starts, so r.handles covers everything this child opened and
        // left open, the kernel included.
        const int32_t handles_before = ZELRV_Test_OpenHandles();
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repo = nullptr;
        ZELRV_Kernel_Start(nullptr, &kernel, 0);
        r.connect = ZELRV_Repository_Connect(kernel, path.c_str(), &repo, nullptr, nullptr);
        if (r.connect == 0) {
            ZELRV_ClassCriteria *crit = nullptr;
            ZELRV_ClassCriteria_Allocate(&crit);
            ZELRV_ClassCriteria_Set(crit, 0, nullptr, 1, "Device", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
            ZELRV_ClassNameList *list = nullptr;
            if (ZELRV_ClassNameList_Select(repo, crit, &list, 0) == 0) {
                char name[ZELRV_NAME_BUFFER_SIZE];
                int32_t rc = ZELRV_RC_MORE_DATA;
                // The loop counts calls to GetNext, including the last one that no longer returns
                // ZELRV_RC_MORE_DATA; with Router as the only subclass the first call already ends
                // the loop and the count is 1.
                for (r.subclasses = 0; rc == ZELRV_RC_MORE_DATA; ++r.subclasses)
                    rc = ZELRV_ClassNameList_GetNext(list, name);
            }
            // Both frees run whether or not the select succeeded, so neither object outlives this
            // block.
            ZELRV_ClassNameList_Free(&list);
            ZELRV_ClassCriteria_Free(&crit);
            char status[ZELRV_STATUS_NAME_SIZE];
            // A plain read through the repository, which the read-only case expects to succeed
            // with 0.
            r.status = ZELRV_Severity_GetName(repo, 1, status);
            ZELRV_PropertyList *props = nullptr;
            ZELRV_PropertyList_Allocate(&props, 2);
            // Only the first byte is 1; aggregate initialisation sets the other 15 bytes to zero.
            unsigned char uuid[16] = {1};
            ZELRV_PropertyList_Add(props, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            ZELRV_PropertyList_Add(props, "name", ZELRV_TYPE_STRING, 1, "a", 0);
            // The one write the child attempts; on a file it may not change, the test expects
            // ZELRV_RC_OPERATION_FAILED here.
            r.create = ZELRV_Object_Create(repo, "ManagedObject", props);
            ZELRV_PropertyList_Free(&props);
            char text[128];
            // Read straight after the create so the native code belongs to that failed write and
            // not to a later call.
            ZELRV_Repository_GetSQLError(repo, text, sizeof text, &r.native);
        }
        // Disconnect and Stop run even after a failed connect, so the handle balance also covers
        // that path.
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
        r.handles = ZELRV_Test_OpenHandles() - handles_before;
        // The struct goes over the pipe as raw bytes, which works because parent and child run the
        // same program image; exit code 3 marks a short write.
        bool sent = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(sent ? 0 : 3);
    }
    close(fds[1]);
    if (pid > 0) {
        // A short read resets out to its defaults, so partly received data is never reported.
        if (read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = ReadOnlyOutcome{};
        int status = 0;
        waitpid(pid, &status, 0);
        // Any abnormal end (a signal, exit 2 or exit 3) overrides connect with -2, a value no case
        // expects, so the test fails visibly.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.connect = -2;  // crashed or could not drop
    }
    close(fds[0]);
    return out;
}

using zelex_test::SqlValue;

// The catalogue indexes on the class table, by name.
const char *const kClassIndexes =
    "SELECT group_concat(name) FROM (SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'class'"
    " ORDER BY name)";

// Makes a repository look like one made by an earlier build: the subclass
// index on the superclass only.
const char *const kEarlierIndexes =
    "DROP INDEX class_subclasses; CREATE INDEX class_super ON class(super_id); SELECT 1";

// Each test gets a fresh temporary folder and a started kernel; TearDown disconnects repo_ whether
// the test left it connected or never connected it.
class FilesTest : public ::testing::Test {
protected:
    // ASSERT here stops the test body from running when the kernel cannot start.
    void SetUp() override { ASSERT_EQ(0, ZELRV_Kernel_Start(nullptr, &kernel_, 0)); }
    void TearDown() override {
        ZELRV_Repository_Disconnect(&repo_);
        ZELRV_Kernel_Stop(&kernel_);
    }
    // Connects with fixed credentials into repo_; tests that need no credentials or a second
    // connection call ZELRV_Repository_Connect directly.
    int32_t Connect(const std::string &path) {
        return ZELRV_Repository_Connect(kernel_, path.c_str(), &repo_, "user", "password");
    }
    // The temporary stream truncates the file, writes in binary mode and is closed at the end of
    // the statement, so the file is complete before the next line reads it.
    void Write(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    TempDir dir_;
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repo_ = nullptr;
};

TEST_F(FilesTest, CreateTwiceGives42AndKeepsTheFirst) {
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    // The second create must fail without replacing the first file, which the connect below
    // proves.
    EXPECT_EQ(ZELRV_RC_CLASS_EXISTS, ZELRV_Repository_Create(path.c_str()));
    EXPECT_EQ(0, Connect(path));
}

// Remove takes a repository file with its side files, and nothing else.
TEST_F(FilesTest, RemoveTakesRepositoriesOnly) {
    const std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    ASSERT_EQ(0, Connect(path));
    ASSERT_EQ(0, ZELRV_Repository_Disconnect(&repo_));
    EXPECT_EQ(0, ZELRV_Repository_Remove(path.c_str()));
    // The write-ahead log and shared-memory side files must be gone as well as the main file.
    for (const char *suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(path + suffix)) << suffix;
    // Removing a repository that no longer exists counts as success.
    EXPECT_EQ(0, ZELRV_Repository_Remove(path.c_str()));  // nothing there: nothing to do

    const std::string text = dir_.File("notes.txt");
    Write(text, "not a repository at all, but somebody's notes\n");
    // The text file is refused and left in place, so Remove must recognise the content as a
    // repository before it deletes anything.
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Remove(text.c_str()));
    EXPECT_TRUE(std::filesystem::exists(text));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_Remove(nullptr));
}

TEST_F(FilesTest, FilesThatAreNotRepositoriesGive7) {
    std::string text = dir_.File("text.zrep");
    Write(text, "this is not a database, just some text that is long enough to be read\n");
    std::string empty = dir_.File("empty.zrep");
    Write(empty, "");
    {
        // A SQLite database of someone else.
        std::string path = dir_.File("r.zrep");
        // This repository is only the source that the next block copies and corrupts.
        ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
        ASSERT_EQ(0, Connect(path));
        ZELRV_Repository_Disconnect(&repo_);
    }
    std::string corrupt = dir_.File("corrupt.zrep");
    {
        std::string path = dir_.File("r.zrep");
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file must be long enough for the overwrite loop below to reach far past the header.
        ASSERT_GT(bytes.size(), 4096u);
        // Starting at byte 100 leaves the 100-byte SQLite file header intact, so the file still
        // opens as a database and the failure must come from the damaged body; bytes 100, 107, 114
        // and so on become 0xA5.
        for (size_t i = 100; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
        Write(corrupt, bytes);
    }
    // Text, zero-length, corrupt, missing and a directory must all give the same code.
    for (const std::string &p : {text, empty, corrupt, dir_.File("missing.zrep"), dir_.path()}) {
        EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(p)) << p;
        // repo_ stays null after every failure, so TearDown has no connection to release.
        EXPECT_EQ(nullptr, repo_);
    }
    // Create refuses an existing file that is not a repository, even an empty one, rather than
    // overwriting it.
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Create(text.c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Create(empty.c_str()));
    // A missing parent folder is a system error rather than an invalid repository, since no file
    // can be made there.
    EXPECT_EQ(ZELRV_RC_SYSTEM_ERROR, ZELRV_Repository_Create(dir_.File("no/such/folder.zrep").c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_Create(nullptr));
}

// The reason of a failed create or connect, kept for the calling thread
// until the next create or connect.
TEST_F(FilesTest, OpenErrorTellsWhyCreateOrConnectFailed) {
    // The buffer starts as "x" so that an empty reason proves GetOpenError wrote the terminator
    // rather than leaving the buffer untouched.
    auto reason = [] {
        char text[128] = "x";
        EXPECT_EQ(0, ZELRV_Repository_GetOpenError(text, sizeof text));
        return std::string(text);
    };
    EXPECT_EQ(ZELRV_RC_SYSTEM_ERROR, ZELRV_Repository_Create(dir_.File("no/such/folder.zrep").c_str()));
    // The reason is the operating system's text for the missing folder.
    EXPECT_EQ("No such file or directory", reason());
    char small[4];
    // A 4-byte buffer receives 3 characters plus the terminator, "No " from the full reason, and
    // truncation still returns 0.
    EXPECT_EQ(0, ZELRV_Repository_GetOpenError(small, sizeof small));
    EXPECT_STREQ("No ", small);
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_GetOpenError(nullptr, 8));
    // A zero size is refused like a null buffer.
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_GetOpenError(small, 0));

    std::string text = dir_.File("text.zrep");
    Write(text, "this is not a database, just some text that is long enough to be read\n");
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(text));
    // SQLite's text for a file that is not a database.
    EXPECT_EQ("file is not a database", reason());
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    // A successful create clears the reason left by the earlier failed connect.
    EXPECT_EQ("", reason());
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(dir_.File("missing.zrep")));
    // Only that some reason is given is checked; its wording is not fixed here.
    EXPECT_NE("", reason());
    EXPECT_EQ(0, Connect(path));
    EXPECT_EQ("", reason());
}

TEST_F(FilesTest, ForeignSqliteDatabaseGives7) {
    ZELEX_SKIP_ON_SERVER();
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    ASSERT_EQ(0, Connect(path));
    // Turn it into someone else's database by removing our marker.
    ZELRV_Repository_Disconnect(&repo_);
    // SqlValue returns an empty string for a statement that yields no row; removing the format
    // entry is enough for connect to refuse an otherwise valid file.
    ASSERT_EQ("", SqlValue(path, "DELETE FROM repository_info WHERE key = 'format'"));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(path));
    char text[128];
    long native = -1;
    // The failed connect left no repository, and asking a null repository for its SQL error is
    // refused.
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_GetSQLError(nullptr, text, sizeof text, &native));
}

TEST_F(FilesTest, RepositoriesThatMayNotBeChanged) {
    ZELEX_SKIP_ON_SERVER();
    struct Case {
        const char *what;
        mode_t folder, file;
        // The return code expected from ZELRV_Repository_Connect in the unprivileged child.
        int32_t connect;
    } cases[] = {
        {"read-only file", 0777, 0444, 0},
        {"read-only folder", 0555, 0666, ZELRV_RC_SYSTEM_ERROR},
        {"read-only file in a read-only folder", 0555, 0444, ZELRV_RC_SYSTEM_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        struct stat parent {};
        // As root the child becomes user 65534, which must be able to pass through the temporary
        // folder's parent; without the other-execute bit there, the case is skipped rather than
        // failed.
        if (geteuid() == 0 && (stat(std::filesystem::path(folder.path()).parent_path().c_str(), &parent) != 0 ||
                               (parent.st_mode & S_IXOTH) == 0))
            GTEST_SKIP() << "the user 65534 cannot reach " << folder.path();
        std::string path = folder.File("r.zrep");
        ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
        ASSERT_EQ(0, Connect(path));
        char error[256];
        ASSERT_EQ(0, ZELRV_Schema_LoadText(repo_, "class Device : ManagedObject\nend\nclass Router : Device\nend\n",
                                           error, sizeof error));
        ZELRV_Repository_Disconnect(&repo_);
        // As an earlier build left it: a reader that may not write uses it as
        // it is.
        ASSERT_EQ("1", SqlValue(path, kEarlierIndexes));
        ASSERT_EQ(0, chmod(path.c_str(), c.file));
        ASSERT_EQ(0, chmod(folder.path().c_str(), c.folder));

        ReadOnlyOutcome r = TryAsUnprivileged(path);

        // Permissions are restored before any expectation, so the checks below and TempDir's
        // cleanup can write to the folder; the return codes are ignored because the side files may
        // not exist.
        chmod(folder.path().c_str(), 0700);
        for (const char *suffix : {"", "-wal", "-shm"}) chmod((path + suffix).c_str(), 0644);
        EXPECT_EQ(c.connect, r.connect);
        // No handle may leak in any case, including a refused connect.
        EXPECT_EQ(0, r.handles);
        if (c.connect == 0) {
            // Router is the only class under Device in the loaded schema.
            EXPECT_EQ(1, r.subclasses);
            EXPECT_EQ(0, r.status);
            EXPECT_EQ(ZELRV_RC_OPERATION_FAILED, r.create);
            EXPECT_NE(0, r.native);
        }
        // Nothing was changed, and the owner still reads and writes it.
        EXPECT_EQ("ok", SqlValue(path, "PRAGMA integrity_check"));
        // The earlier index layout is still in place, so the unprivileged connection did not add
        // the subclass index.
        EXPECT_EQ("class_name,class_super", SqlValue(path, kClassIndexes));
        // The refused create left no row behind.
        EXPECT_EQ("0", SqlValue(path, "SELECT count(*) FROM \"obj_ManagedObject\""));
        // After the child's attempt, the owner must still connect and create an object.
        ASSERT_EQ(0, Connect(path));
        ZELRV_PropertyList *props = nullptr;
        ZELRV_PropertyList_Allocate(&props, 2);
        unsigned char uuid[16] = {1};
        ZELRV_PropertyList_Add(props, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
        ZELRV_PropertyList_Add(props, "name", ZELRV_TYPE_STRING, 1, "a", 0);
        EXPECT_EQ(0, ZELRV_Object_Create(repo_, "ManagedObject", props));
        ZELRV_PropertyList_Free(&props);
        ZELRV_Repository_Disconnect(&repo_);
    }
}

// A writable connection gives a file of an earlier build the index that
// lists subclasses in name order, once.
TEST_F(FilesTest, EarlierFilesGainTheSubclassIndexOnConnect) {
    ZELEX_SKIP_ON_SERVER();
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    // A freshly created repository already has the subclass index.
    EXPECT_EQ("class_name,class_subclasses", SqlValue(path, kClassIndexes));
    // kEarlierIndexes ends in SELECT 1 so that SqlValue has a row to return, and the "1" confirms
    // the drop and create ran.
    ASSERT_EQ("1", SqlValue(path, kEarlierIndexes));
    ASSERT_EQ("class_name,class_super", SqlValue(path, kClassIndexes));
    ASSERT_EQ(0, Connect(path));
    // The owner's writable connect replaced class_super with class_subclasses.
    EXPECT_EQ("class_name,class_subclasses", SqlValue(path, kClassIndexes));
    char text[64] = "x";
    long native = -1;
    ZELRV_Repository_GetSQLError(repo_, text, sizeof text, &native);
    // The upgrade left no SQL error on the connection.
    EXPECT_STREQ("", text);
    ZELRV_Repository *again = nullptr;
    // A second connection to the upgraded file, without credentials, still succeeds.
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path.c_str(), &again, nullptr, nullptr));
    ZELRV_Repository_Disconnect(&again);
}

TEST_F(FilesTest, KernelAndConnectionArguments) {
    std::string path = dir_.File("r.zrep");
    ASSERT_EQ(0, ZELRV_Repository_Create(path.c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Repository_Connect(nullptr, path.c_str(), &repo_, nullptr, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_Connect(kernel_, path.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Connect(kernel_, nullptr, &repo_, nullptr, nullptr));
    // A kernel name without an output pointer is refused.
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Kernel_Start("x", nullptr, 0));
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Kernel_Stop(nullptr));
    ZELRV_Kernel *none = nullptr;
    // A pointer to a null kernel is refused just like a null pointer.
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Kernel_Stop(&none));
    // Disconnecting while repo_ is still null is an error.
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Disconnect(&repo_));
    ASSERT_EQ(0, Connect(path));
    char text[16] = "x";
    long native = -1;
    // A fresh connection reports no SQL error: the text and native code are both overwritten from
    // "x" and -1.
    EXPECT_EQ(0, ZELRV_Repository_GetSQLError(repo_, text, sizeof text, &native));
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, native);
    EXPECT_EQ(0, ZELRV_Repository_Disconnect(&repo_));
    // Disconnect nulls the caller's pointer, so a second Disconnect would take the
    // invalid-repository path tested above.
    EXPECT_EQ(nullptr, repo_);
}

TEST_F(FilesTest, DialogWithoutTerminalFailsCleanly) {
    ZELRV_ConnectionRecord record{};
    // Dialog_Run before Dialog_Init is refused even with a valid kernel.
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Dialog_Run(kernel_, &record));  // not initialised
    EXPECT_EQ(ZELRV_RC_INVALID_KERNEL, ZELRV_Dialog_Init(nullptr, 1));
    ASSERT_EQ(0, ZELRV_Dialog_Init(kernel_, 1));
    // A child without a controlling terminal runs the dialog.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // setsid makes the child a session leader with no controlling terminal, so the dialog has
        // no terminal to use.
        setsid();
        // The child exits with the dialog's return code, of which the parent sees only the low 8
        // bits through WEXITSTATUS.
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
