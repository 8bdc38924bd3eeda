// Several writers on one repository, and writers killed mid-way (between
// transactions and inside one).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <sqlite3.h>

#include <chrono>
#include <set>
#include <thread>

#include "platform/moxrvapi/fixture.h"
#include "support/sql.h"

namespace moxrv_test {
namespace {

constexpr int kPerWriter = 150;

// Creates one object the way callers do: repeat while the store says 29.
int32_t CreateWithRetry(ZELRV_Repository *repo, const std::string &name, int32_t n) {
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 3);
    unsigned char uuid[16] = {};
    std::memcpy(uuid, &n, sizeof n);
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
    ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 1, "x", 0);
    int32_t rc = ZELRV_RC_DATABASE;
    for (int attempt = 0; attempt < 50 && rc == ZELRV_RC_DATABASE; ++attempt)
        rc = ZELRV_Object_Create(repo, "Switch", list);
    ZELRV_PropertyList_Free(&list);
    return rc;
}

// Names of the objects the writers make: "w0-12" (writer 0, object 12),
// "k7" (object 7 of the writer that is killed).
std::string Label(const char *prefix, int32_t n, int32_t writer = -1) {
    std::string s(prefix);
    if (writer >= 0) {
        s += std::to_string(writer);
        s += '-';
    }
    s += std::to_string(n);
    return s;
}

// Runs `body` in a child process with its own kernel and connection.
template <class Body>
pid_t Spawn(const std::string &path, Body body) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repo = nullptr;
    int code = 0;
    if (ZELRV_Kernel_Start("child", &kernel, 0) != 0 ||
        ZELRV_Repository_Connect(kernel, path.c_str(), &repo, nullptr, nullptr) != 0)
        code = 100;
    else
        code = body(repo);
    ZELRV_Repository_Disconnect(&repo);
    ZELRV_Kernel_Stop(&kernel);
    _exit(code);
}

std::vector<std::string> AllNames(ZELRV_Repository *repo) {
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    std::vector<std::string> names;
    if (ZELRV_ObjectList_Select(repo, "Switch", nullptr, "name", 0, &list, &count, 0, nullptr) != 0) return names;
    ZELRV_Object *obj = nullptr;
    while (ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
        const ZELData *v = nullptr;
        char buf[64];
        ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &v, nullptr);
        ZELRV_Data_ToString(v, 63, buf);
        names.push_back(buf);
    }
    ZELRV_ObjectList_Free(&list);
    return names;
}

class ConcurrencyTest : public RepositoryTest {};

// Eight processes create objects at once, each retrying what the store
// refused with 29, while the parent reads: every object is there once.
TEST_F(ConcurrencyTest, EightProcessesWritingAtOnceLoseAndDoubleNothing) {
    constexpr int kWriters = 8;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        children.push_back(Spawn(path_, [w](ZELRV_Repository *repo) {
            for (int i = 0; i < kPerWriter; ++i) {
                std::string name = Label("w", i, w);
                if (CreateWithRetry(repo, name, w * 100000 + i) != 0) return 1;
            }
            return 0;
        }));
    }
    // The parent reads meanwhile.
    for (int i = 0; i < 20; ++i) AllNames(repo_);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
    std::vector<std::string> names = AllNames(repo_);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(static_cast<size_t>(kWriters * kPerWriter), names.size());
    EXPECT_EQ(names.size(), unique.size());
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kPerWriter; ++i) EXPECT_EQ(1u, unique.count(Label("w", i, w)));
}

// Four processes make the same class at once, each repeating what the
// store refused with 29: one makes it, the others find it made (42).
TEST_F(ConcurrencyTest, OneOfSeveralMakesTheSameClass) {
    constexpr int kMakers = 4;
    std::vector<pid_t> children;
    for (int m = 0; m < kMakers; ++m) {
        children.push_back(Spawn(path_, [](ZELRV_Repository *repo) {
            char error[256];
            int32_t rc = ZELRV_RC_DATABASE;
            for (int attempt = 0; attempt < 50 && rc == ZELRV_RC_DATABASE; ++attempt)
                rc = ZELRV_Schema_LoadText(repo, "class Same : Device\n    ilp extra long\nend\n", error, sizeof error);
            return rc == 0 ? 0 : (rc == ZELRV_RC_CLASS_EXISTS ? 1 : 2);
        }));
    }
    int made = 0, found = 0;
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        made += WEXITSTATUS(status) == 0;
        found += WEXITSTATUS(status) == 1;
    }
    EXPECT_EQ(1, made);
    EXPECT_EQ(kMakers - 1, found);
    EXPECT_EQ(0, CreateNamed("Same", "s", 1));
}

// A process killed inside a transaction (a batch of creates it has not
// ended): nothing of the transaction is there, and the repository takes
// new work at once.
TEST_F(ConcurrencyTest, WriterKilledInsideATransactionLeavesNothingOfIt) {
    ASSERT_EQ(0, CreateWithRetry(repo_, "before", -2));
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t pid = Spawn(path_, [&](ZELRV_Repository *repo) {
        close(fds[0]);
        if (ZELRV_Repository_BeginBatch(repo) != 0) return 1;
        for (int32_t i = 0; i < 50; ++i)
            if (CreateWithRetry(repo, Label("b", i), 1000 + i) != 0) return 2;
        const char ready = 1;
        if (write(fds[1], &ready, 1) != 1) return 3;
        pause();  // killed here, the transaction still open
        return 4;
    });
    close(fds[1]);
    char ready = 0;
    ASSERT_EQ(1, read(fds[0], &ready, 1));
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(0, CreateWithRetry(repo_, "after", -1));
    EXPECT_EQ((std::vector<std::string>{"before", "after"}), AllNames(repo_));
}

TEST_F(ConcurrencyTest, WriterKilledMidWayLeavesEveryCommittedChange) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t pid = Spawn(path_, [&](ZELRV_Repository *repo) {
        close(fds[0]);
        for (int32_t i = 0;; ++i) {
            if (CreateWithRetry(repo, Label("k", i), i) != 0) return 1;
            // Reported only once the create has returned (committed).
            if (write(fds[1], &i, sizeof i) != sizeof i) return 2;
        }
    });
    close(fds[1]);
    int32_t last = -1, value = 0;
    while (last < 200 && read(fds[0], &value, sizeof value) == sizeof value) last = value;
    kill(pid, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value) last = value;  // drain what was reported
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_GE(last, 200);

    // A fresh connection opens the file and finds every reported object.
    ZELRV_Repository *fresh = nullptr;
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &fresh, nullptr, nullptr));
    std::vector<std::string> names = AllNames(fresh);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(names.size(), unique.size());
    for (int32_t i = 0; i <= last; ++i) EXPECT_EQ(1u, unique.count(Label("k", i))) << i;
    // At most the one create under way when the signal came is extra.
    EXPECT_LE(names.size(), static_cast<size_t>(last) + 2);
    // And it takes new work.
    EXPECT_EQ(0, CreateWithRetry(fresh, "after", -1));
    ZELRV_Repository_Disconnect(&fresh);
}

// Sets "port_count" of the Switch objects named `name` (`changed`: how many).
int32_t UpdatePorts(ZELRV_Repository *repo, const char *name, int32_t ports, int32_t *changed) {
    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_PropertyList *list = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(name)), name, 0, 1);
    ZELRV_PropertyList_Allocate(&list, 1);
    ZELRV_PropertyList_Add(list, "port_count", ZELRV_TYPE_LONG, 4, &ports, 0);
    int32_t rc = ZELRV_Object_Update(repo, "Switch", crit, list, changed);
    ZELRV_PropertyList_Free(&list);
    ZELRV_ObjectCriteria_Free(&crit);
    return rc;
}

// Deletes the Switch objects named `name` (`deleted`: how many).
int32_t DeleteNamed(ZELRV_Repository *repo, const char *name, int32_t *deleted) {
    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(name)), name, 0, 1);
    int32_t rc = ZELRV_Object_Delete(repo, "Switch", crit, deleted);
    ZELRV_ObjectCriteria_Free(&crit);
    return rc;
}

// Another connection holds the write lock for longer than the busy timeout:
// a create, an update and a delete (each on its own connection, waiting at
// once) give 29 with the native "busy" error and write nothing.  Once the
// lock is gone the same connections make the same changes.
TEST_F(ConcurrencyTest, WriteLockHeldPastTheBusyTimeoutGives29AndWritesNothing) {
    ZELEX_SKIP_ON_SERVER();
    ASSERT_EQ(0, CreateNamed("Switch", "kept", 1));
    ZELRV_Repository *conn[3] = {};
    for (ZELRV_Repository *&c : conn)
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &c, nullptr, nullptr));

    zelex_test::WriteLock lock(path_);
    ASSERT_TRUE(lock.held());
    int32_t rc[3] = {-1, -1, -1}, changed = -1, deleted = -1;
    const auto start = std::chrono::steady_clock::now();
    {
        std::thread create([&] { rc[0] = CreateNamed("Switch", "new", 2, "10.0.0.2", conn[0]); });
        std::thread update([&] { rc[1] = UpdatePorts(conn[1], "kept", 99, &changed); });
        std::thread remove([&] { rc[2] = DeleteNamed(conn[2], "kept", &deleted); });
        create.join();
        update.join();
        remove.join();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1500)) << "the busy timeout was not waited for";
    const char *what[3] = {"create", "update", "delete"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(what[i]);
        EXPECT_EQ(ZELRV_RC_DATABASE, rc[i]);
        char text[128] = "";
        long native = 0;
        ZELRV_Repository_GetSQLError(conn[i], text, sizeof text, &native);
        EXPECT_EQ(SQLITE_BUSY, native & 0xff) << text;
    }
    EXPECT_EQ(0, changed);
    EXPECT_EQ(0, deleted);
    lock.Release();

    // Nothing was written.
    EXPECT_EQ(0, CountByText("Switch", "name", "new"));
    EXPECT_EQ(1, CountByText("Switch", "name", "kept"));
    ZELRV_ObjectCriteria *ports = nullptr;
    ZELRV_ObjectCriteria_Allocate(&ports, 1);
    const int32_t default_ports = 24;
    ZELRV_ObjectCriteria_Add(ports, "port_count", ZELRV_TYPE_LONG, 4, &default_ports, 0, 1);
    ZELRV_ObjectList *list = nullptr;
    int32_t count = -1;
    EXPECT_EQ(0, ZELRV_ObjectList_Select(repo_, "Switch", ports, "name", 0, &list, &count, 0, nullptr));
    EXPECT_EQ(1, count) << "the update changed nothing";
    ZELRV_ObjectList_Free(&list);
    ZELRV_ObjectCriteria_Free(&ports);

    // The same connections, free again.
    EXPECT_EQ(0, CreateNamed("Switch", "new", 2, "10.0.0.2", conn[0]));
    EXPECT_EQ(0, UpdatePorts(conn[1], "kept", 99, &changed));
    EXPECT_EQ(1, changed);
    EXPECT_EQ(0, DeleteNamed(conn[2], "kept", &deleted));
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(1, CountByText("Switch", "name", "new"));
    EXPECT_EQ(0, CountByText("Switch", "name", "kept"));
    for (ZELRV_Repository *&c : conn) ZELRV_Repository_Disconnect(&c);
}

}  // namespace
}  // namespace moxrv_test

namespace moxrv_test {
namespace {

// Sets "label" of every Switch to `label` in one statement (one commit).
int32_t LabelAll(ZELRV_Repository *repo, const std::string &label) {
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 1);
    ZELRV_PropertyList_Add(list, "label", ZELRV_TYPE_STRING, static_cast<int32_t>(label.size()), label.c_str(), 0);
    int32_t rc = ZELRV_RC_DATABASE;
    for (int attempt = 0; attempt < 50 && rc == ZELRV_RC_DATABASE; ++attempt)
        rc = ZELRV_Object_Update(repo, "Switch", nullptr, list, nullptr);
    ZELRV_PropertyList_Free(&list);
    return rc;
}

// While another process commits one relabelling of every object after the
// other, each select sees one state of the file: every object of a list has
// the same label, however long the list is walked and however many commits
// land meanwhile; a later select sees the later commits.
TEST_F(ConcurrencyTest, EnumerationSeesOneSnapshotWhileAnotherProcessCommits) {
    constexpr int kObjects = 400;
    for (int32_t i = 0; i < kObjects; ++i) ASSERT_EQ(0, CreateWithRetry(repo_, Label("s", i), i));
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t pid = Spawn(path_, [&](ZELRV_Repository *repo) {
        close(fds[0]);
        for (int32_t k = 1;; ++k) {
            if (LabelAll(repo, Label("gen", k)) != 0) return 1;
            if (write(fds[1], &k, sizeof k) != sizeof k) return 2;
        }
    });
    close(fds[1]);
    int32_t committed = 0;
    auto await = [&](int32_t at_least) {
        while (committed < at_least && read(fds[0], &committed, sizeof committed) == sizeof committed) {}
    };
    // The commits reported before a select began: a wait that counted them
    // would end the round without a commit landing during its walk.
    auto drain = [&] {
        const int flags = fcntl(fds[0], F_GETFL);
        fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
        for (int32_t k = 0; read(fds[0], &k, sizeof k) == sizeof k;) committed = k;
        fcntl(fds[0], F_SETFL, flags);
    };
    await(1);
    std::set<std::string> labels_seen;
    for (int round = 0; round < 10; ++round) {
        drain();
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Switch", nullptr, "name,label", 0, &list, &count, 0, nullptr));
        ASSERT_EQ(kObjects, count);
        std::string first;
        int32_t delivered = 0;
        ZELRV_Object *obj = nullptr;
        while (ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
            if (delivered == kObjects / 2) await(committed + 2);  // commits land in the middle of the walk
            const ZELData *v = nullptr;
            ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "label", nullptr, nullptr, &v, nullptr));
            std::string label(reinterpret_cast<const char *>(v->data), static_cast<size_t>(v->length));
            if (delivered == 0) first = label;
            ASSERT_EQ(first, label) << "object " << delivered << " of round " << round;
            ++delivered;
        }
        EXPECT_EQ(kObjects, delivered);
        labels_seen.insert(first);
        ZELRV_ObjectList_Free(&list);
    }
    kill(pid, SIGKILL);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_GT(labels_seen.size(), 1u) << "later selects see later commits";
}

}  // namespace
}  // namespace moxrv_test
