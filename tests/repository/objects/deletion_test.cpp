// Object deletion: one object by name or UUID, and the recursive deletion
// of an object with everything included below it, also when it fails
// part-way, meets a cycle, runs through a deep chain, or is killed.
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "repository/objects/objects_fixture.h"

namespace {

using objects_test::Uuid;

ZELEx_UUID WideUuid(uint32_t i) {
    ZELEx_UUID u{};
    std::memcpy(u.bytes, &i, sizeof i);
    u.bytes[15] = 0x5A;
    return u;
}

class Deletion : public objects_test::ObjectsTest {
protected:
    // An object of Device named `name` with UUID WideUuid(i), through the store.
    void Make(uint32_t i, const std::string &name) {
        ZELRV_PropertyList *list = nullptr;
        ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 2));
        const ZELEx_UUID uuid = WideUuid(i);
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
        ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
        ASSERT_EQ(0, ZELRV_Object_Create(repository(), "Device", list));
        ZELRV_PropertyList_Free(&list);
    }
    // An inclusion of the Device WideUuid(child) in the Device WideUuid(parent).
    void Include(uint32_t parent, uint32_t child) {
        ZELRV_PropertyList *list = nullptr;
        ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 5));
        const ZELEx_UUID uuid = WideUuid(0x80000000u + child), p = WideUuid(parent), c = WideUuid(child);
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
        ZELRV_PropertyList_Add(list, "parent_class", ZELRV_TYPE_STRING, 30, "Device", 0);
        ZELRV_PropertyList_Add(list, "parent_uuid", ZELRV_TYPE_UUID, 16, p.bytes, 0);
        ZELRV_PropertyList_Add(list, "child_class", ZELRV_TYPE_STRING, 30, "Device", 0);
        ZELRV_PropertyList_Add(list, "child_uuid", ZELRV_TYPE_UUID, 16, c.bytes, 0);
        ASSERT_EQ(0, ZELRV_Object_Create(repository(), "Inclusion", list));
        ZELRV_PropertyList_Free(&list);
    }
    int32_t Count(const char *cls = "Device") {
        int32_t count = -1;
        ZELRV_ObjectList *list = nullptr;
        EXPECT_EQ(0, ZELRV_ObjectList_Select(repository(), cls, nullptr, "uuid", 0, &list, &count, 0, nullptr));
        ZELRV_ObjectList_Free(&list);
        return count;
    }
    bool Exists(const char *name) { return ZELEx_IfObjectExist(repository(), name, "Device") == 1; }

    // A, including B and C; B including D.
    void Tree() {
        Make(1, "A");
        Make(2, "B");
        Make(3, "C");
        Make(4, "D");
        Include(1, 2);
        Include(1, 3);
        Include(2, 4);
    }
};

TEST_F(Deletion, OneObjectByNameOrUuid) {
    Tree();
    struct Case {
        const char *label;
        std::function<int32_t()> run;
        int32_t rc;
        std::vector<const char *> gone;
    } cases[] = {
        {"missing name", [&] { return ZELEx_DeleteObject(repository(), "missing", "Device"); }, 8, {}},
        {"wrong class", [&] { return ZELEx_DeleteObject(repository(), "D", "Other"); }, 8, {}},
        {"flag 0 deletes just the object",
         [&] { return ZELEx_DeleteObjectEx(repository(), "B", "Device", 0); },
         0,
         {"B"}},
        {"by name", [&] { return ZELEx_DeleteObject(repository(), "D", "Device"); }, 0, {"B", "D"}},
        {"by uuid", [&] { return ZELEx_DeleteObjectByUuid(repository(), WideUuid(3), "Device"); }, 0, {"B", "D", "C"}},
        {"unknown uuid",
         [&] { return ZELEx_DeleteObjectByUuid(repository(), WideUuid(99), "Device"); },
         0,
         {"B", "D", "C"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.rc, c.run());
        EXPECT_EQ(4 - static_cast<int32_t>(c.gone.size()), Count());
        for (const char *name : c.gone) EXPECT_FALSE(Exists(name)) << name;
    }
    EXPECT_EQ(3, Count("Inclusion")) << "inclusions are not deleted with their objects";
}

TEST_F(Deletion, RecursiveDeletesTheWholeTree) {
    Tree();
    Make(5, "E");  // not in the tree
    EXPECT_EQ(0, ZELEx_DeleteObjectEx(repository(), "A", "Device", 1));
    EXPECT_EQ(1, Count());
    EXPECT_TRUE(Exists("E"));
    // A leaf with the flag set: just the leaf.
    EXPECT_EQ(0, ZELEx_DeleteObjectEx(repository(), "E", "Device", 1));
    EXPECT_EQ(0, Count());
    EXPECT_EQ(8, ZELEx_DeleteObjectEx(repository(), "A", "Device", 1));
}

TEST_F(Deletion, AFailedChildLeavesItsAncestorsForARepeat) {
    Tree();
    Make(6, "C");  // a second C: C cannot be looked up by name
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, ZELEx_DeleteObjectEx(repository(), "A", "Device", 1));
    EXPECT_FALSE(Exists("B"));  // B's subtree came first and is gone
    EXPECT_FALSE(Exists("D"));
    EXPECT_EQ(3, Count()) << "A and both Cs stay";
    ASSERT_EQ(0, ZELEx_DeleteObjectByUuid(repository(), WideUuid(6), "Device"));
    EXPECT_EQ(0, ZELEx_DeleteObjectEx(repository(), "A", "Device", 1));
    EXPECT_EQ(0, Count());

    // A store failure at the deepest object leaves everything in place.
    // (The inclusions of the first tree are still there: each child is
    // now listed twice, and deleted once.)
    Tree();
    ZELRV_Test_InjectFault("ZELRV_Object_Delete", 1, 44);
    EXPECT_EQ(44, ZELEx_DeleteObjectEx(repository(), "A", "Device", 1));
    EXPECT_EQ(4, Count());
    EXPECT_EQ(0, ZELEx_DeleteObjectEx(repository(), "A", "Device", 1));
    EXPECT_EQ(0, Count());
}

TEST_F(Deletion, CyclesAndSharedChildrenEnd) {
    struct Case {
        const char *label;
        std::vector<std::pair<uint32_t, uint32_t>> inclusions;
    } cases[] = {
        {"two objects including each other", {{1, 2}, {2, 1}}},
        {"an object including itself", {{1, 1}, {1, 2}}},
        {"a longer cycle", {{1, 2}, {2, 3}, {3, 4}, {4, 2}}},
        {"a child shared by two parents", {{1, 2}, {1, 3}, {2, 4}, {3, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::set<uint32_t> objects;
        for (const auto &[parent, child] : c.inclusions) objects.insert({parent, child});
        for (uint32_t i : objects) Make(i, std::string(1, static_cast<char>('A' + i - 1)));
        for (const auto &[parent, child] : c.inclusions) Include(parent, child);
        EXPECT_EQ(0, ZELEx_DeleteObjectEx(repository(), "A", "Device", 1));
        EXPECT_EQ(0, Count());
        // Start the next case with no inclusions left over.
        ZELRV_ObjectCriteria *none = nullptr;
        int32_t deleted = 0;
        ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&none, 1));
        const int32_t zero = 0;
        ZELRV_ObjectCriteria_Add(none, "child_sequence_no", ZELRV_TYPE_LONG, 4, &zero, 0, 1);
        ZELRV_Object_Delete(repository(), "Inclusion", none, &deleted);
        ZELRV_ObjectCriteria_Free(&none);
    }
}

// Runs `body` on a thread whose stack is `bytes` large.
void RunWithStack(std::size_t bytes, const std::function<void()> &body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto *arg = const_cast<std::function<void()> *>(&body);
    ASSERT_EQ(0, pthread_create(
                     &thread, &attr,
                     [](void *p) -> void * {
                         (*static_cast<std::function<void()> *>(p))();
                         return nullptr;
                     },
                     arg));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Makes the chain n1 > n2 > ... > n<depth> of Devices (UUIDs WideUuid(i)) in
// the repository file `path` with SQLite itself, in one transaction: the
// rows the store would write, without a commit per object.  Returns the
// first SQLite error code, or 0.
int MakeChain(const std::string &path, uint32_t depth) {
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *object = nullptr, *inclusion = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db,
                                "INSERT INTO \"obj_Device\"(\"uuid\", \"name\", \"class_name\", \"status_no\", "
                                "\"severity\", \"propagate_status\", \"acknowledge\", \"l_long\") "
                                "VALUES(?1, ?2, 'Device', 0, 0, 1, 0, 7)",
                                -1, &object, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db,
                                "INSERT INTO \"obj_Inclusion\"(\"uuid\", \"parent_class\", \"parent_uuid\", "
                                "\"child_class\", \"child_uuid\", \"child_sequence_no\") "
                                "VALUES(?1, 'Device', ?2, 'Device', ?3, 0)",
                                -1, &inclusion, nullptr);
    for (uint32_t i = 1; rc == SQLITE_OK && i <= depth; ++i) {
        const ZELEx_UUID uuid = WideUuid(i), parent = WideUuid(i - 1), link = WideUuid(0x80000000u + i);
        const std::string name = "n" + std::to_string(i);
        sqlite3_bind_blob(object, 1, uuid.bytes, 16, SQLITE_TRANSIENT);
        sqlite3_bind_text(object, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(object) == SQLITE_DONE ? sqlite3_reset(object) : sqlite3_errcode(db);
        if (rc != SQLITE_OK || i == 1) continue;
        sqlite3_bind_blob(inclusion, 1, link.bytes, 16, SQLITE_TRANSIENT);
        sqlite3_bind_blob(inclusion, 2, parent.bytes, 16, SQLITE_TRANSIENT);
        sqlite3_bind_blob(inclusion, 3, uuid.bytes, 16, SQLITE_TRANSIENT);
        rc = sqlite3_step(inclusion) == SQLITE_DONE ? sqlite3_reset(inclusion) : sqlite3_errcode(db);
    }
    sqlite3_finalize(object);
    sqlite3_finalize(inclusion);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

TEST_F(Deletion, ADeepChainNeedsNoDeepStack) {
    ZELEX_SKIP_ON_SERVER();
    // 100,000 nested objects deleted completely on a 1 MiB stack: a walk
    // that recursed once per level would need far more.  The sanitizer
    // build (unoptimised, instrumented) walks about eight times slower, so
    // there the chain is 10,000 levels, still ten times what 1 MiB holds
    // at a hundred bytes a level.
#if defined(__SANITIZE_ADDRESS__)
    constexpr uint32_t kDepth = 10000;
#else
    constexpr uint32_t kDepth = 100000;
#endif
    ASSERT_EQ(SQLITE_OK, MakeChain(repository_path().string(), kDepth));
    ASSERT_EQ(static_cast<int32_t>(kDepth), Count());
    ASSERT_EQ(1, ZELEx_IfObjectExist(repository(), ("n" + std::to_string(kDepth)).c_str(), "Device"));
    int32_t rc = -1;
    RunWithStack(1 << 20, [&] { rc = ZELEx_DeleteObjectEx(repository(), "n1", "Device", 1); });
    EXPECT_EQ(0, rc);
    EXPECT_EQ(0, Count());
}

std::string IntegrityCheck(const std::string &path) {
    sqlite3 *db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                result += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

TEST_F(Deletion, KilledPartWayThenRepeated) {
    ZELEX_SKIP_ON_SERVER();
    const std::string victim = zelex_test::GetEnv("ZELEX_TEST_DELETE_IN");
    if (!victim.empty()) {
        // The child: delete the tree in the parent's repository until killed.
        zelex_test::Session session(victim);
        _exit(session.rc() == 0 ? ZELEx_DeleteObjectEx(session.repository(), "root", "Device", 1) : 100);
    }
    // root, 20 children, 20 grandchildren each: 421 objects.
    Make(1, "root");
    uint32_t next = 2;
    for (int c = 0; c < 20; ++c) {
        const uint32_t child = next++;
        Make(child, "c" + std::to_string(c));
        Include(1, child);
        for (int g = 0; g < 20; ++g) {
            const uint32_t grandchild = next++;
            Make(grandchild, "g" + std::to_string(c) + "-" + std::to_string(g));
            Include(child, grandchild);
        }
    }
    const int32_t total = Count();
    ASSERT_EQ(421, total);

    const pid_t pid = zelex_test::StartTestInChild({{"ZELEX_TEST_DELETE_IN", repository_path().string()}});
    ASSERT_GT(pid, 0);
    // Kill it once a quarter of the objects are gone.
    int32_t left = total;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((left = Count()) > total * 3 / 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    const int status = zelex_test::WaitForChild(pid);
    left = Count();
    EXPECT_EQ(128 + SIGKILL, status) << "the deletion ended before it was killed";
    EXPECT_GT(left, 0);
    EXPECT_LT(left, total);
    EXPECT_EQ(1, ZELEx_IfObjectExist(repository(), "root", "Device")) << "the root goes last";

    EXPECT_EQ(0, ZELEx_DeleteObjectEx(repository(), "root", "Device", 1));
    EXPECT_EQ(0, Count());
    EXPECT_EQ("ok", IntegrityCheck(repository_path().string()));
}

}  // namespace
