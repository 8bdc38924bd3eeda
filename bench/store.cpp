// bench_store: the repository store beside a plain prepared SQLite
// statement doing the same work on the same file.
//
//   Lookup/Plain/N        SELECT uuid FROM "obj_Node" WHERE name = ?   (one prepared statement)
//   Lookup/ByName/N       criteria "name" + ObjectList_Select (all properties, as zelex
//                         asks) + Object_GetNext + GetByName "uuid" + frees
//   Lookup/ByNameUuidOnly/N  the same selecting only "uuid"
//   Lookup/ByUuid/N       the same by the criterion "uuid"
//   Create/Plain, Create/Store   one object per call, committed
//   EnumerateNames        names of the 100,000 objects of a class
//   ClassNames/BySuper    ClassNameList_Select of the direct subclasses of one
//                         class of a 1,000-class tree (ten per class) + GetNext
//                         of every name + frees
//   ClassNames/ByName     the same selecting one class by its name
//
// N is the number of objects in the class (10,000 and 1,000,000).  The
// repositories are built once per run in a temporary folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "moxrvapi.h"

namespace {

const char *kSchema = R"(
class Node : ManagedObject
    ilp ip_address  string(45)
    ilp port_count  long = 24
end
class Leaf : ManagedObject
end
)";

void UuidOf(int64_t i, unsigned char out[16]) {
    std::memset(out, 0, 16);
    std::memcpy(out, &i, sizeof i);
    out[15] = 0x5a;
}

std::string NameOf(int64_t i) { return "node-" + std::to_string(i); }

class Fixture {
public:
    static Fixture &For(int64_t size) {
        static std::map<int64_t, std::unique_ptr<Fixture>> all;
        auto &f = all[size];
        if (!f) f.reset(new Fixture(size));
        return *f;
    }
    ~Fixture() {
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
        sqlite3_close(plain);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    int64_t size;
    std::string dir, path;
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repo = nullptr;
    sqlite3 *plain = nullptr;

private:
    explicit Fixture(int64_t n) : size(n) {
        char tmpl[] = "/tmp/bench-store-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/bench.zrep";
        if (ZELRV_Repository_Create(path.c_str()) != 0) std::abort();
        ZELRV_Kernel_Start("bench", &kernel, 0);
        if (ZELRV_Repository_Connect(kernel, path.c_str(), &repo, nullptr, nullptr) != 0) std::abort();
        char error[256];
        if (ZELRV_Schema_LoadText(repo, kSchema, error, sizeof error) != 0) std::abort();
        sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(plain, 2000);
        // The store's connection settings, so both sides read alike.
        sqlite3_exec(plain, "PRAGMA synchronous=NORMAL; PRAGMA mmap_size=268435456; PRAGMA cache_size=-16384",
                     nullptr, nullptr, nullptr);
        Fill("Node", size);
        Fill("Leaf", 100000);
    }

    // Bulk load through SQL (building a million objects one call at a time
    // would dominate the run).
    void Fill(const char *cls, int64_t n) {
        std::string sql = std::string("INSERT INTO \"obj_") + cls +
                          "\"(uuid, name, class_name, status_no, severity, propagate_status, acknowledge,"
                          " date_ins, date_modify) VALUES(?1, ?2, ?3, 0, 0, 1, 0, '2024-01-01 00:00:00',"
                          " '2024-01-01 00:00:00')";
        sqlite3_stmt *s = nullptr;
        sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(plain, sql.c_str(), -1, &s, nullptr);
        unsigned char uuid[16];
        for (int64_t i = 0; i < n; ++i) {
            UuidOf(i, uuid);
            std::string name = NameOf(i);
            sqlite3_bind_blob(s, 1, uuid, 16, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, cls, -1, SQLITE_STATIC);
            if (sqlite3_step(s) != SQLITE_DONE) std::abort();
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// A cheap pseudo-random index in [0, n).
struct Pick {
    uint64_t state = 88172645463325252ull;
    int64_t operator()(int64_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int64_t>(state % static_cast<uint64_t>(n));
    }
};

void Lookup_Plain(benchmark::State &state) {
    Fixture &f = Fixture::For(state.range(0));
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(f.plain, "SELECT uuid FROM \"obj_Node\" WHERE name = ?1", -1, &s, nullptr);
    Pick pick;
    unsigned char uuid[16];
    for (auto _ : state) {
        std::string name = NameOf(pick(f.size));
        sqlite3_bind_text(s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("not found");
        std::memcpy(uuid, sqlite3_column_blob(s, 0), 16);
        benchmark::DoNotOptimize(uuid);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

void LookupBy(benchmark::State &state, bool by_uuid, const char *properties) {
    Fixture &f = Fixture::For(state.range(0));
    Pick pick;
    unsigned char uuid[16];
    for (auto _ : state) {
        int64_t i = pick(f.size);
        ZELRV_ObjectCriteria *crit = nullptr;
        ZELRV_ObjectCriteria_Allocate(&crit, 1);
        std::string name;
        if (by_uuid) {
            UuidOf(i, uuid);
            ZELRV_ObjectCriteria_Add(crit, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0, 1);
        } else {
            name = NameOf(i);
            ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()),
                                     name.c_str(), 0, 1);
        }
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        if (ZELRV_ObjectList_Select(f.repo, "Node", crit, properties, 0, &list, &count, 0, nullptr) != 0 ||
            count != 1)
            state.SkipWithError("select failed");
        ZELRV_Object *obj = nullptr;
        ZELRV_Object_GetNext(list, &obj, nullptr);
        const ZELData *value = nullptr;
        ZELRV_ObjectProperty_GetByName(obj, by_uuid ? "name" : "uuid", nullptr, nullptr, &value, nullptr);
        benchmark::DoNotOptimize(value->data[0]);
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&crit);
    }
}

void Lookup_ByName(benchmark::State &state) { LookupBy(state, false, nullptr); }
void Lookup_ByNameUuidOnly(benchmark::State &state) { LookupBy(state, false, "uuid"); }
void Lookup_ByUuid(benchmark::State &state) { LookupBy(state, true, nullptr); }

void Create_Plain(benchmark::State &state) {
    Fixture &f = Fixture::For(10000);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(f.plain,
                       "INSERT INTO \"obj_Node\"(uuid, name, label, class_name, status_no, severity,"
                       " propagate_status, alarmset_name, acknowledge, DSM_Server, date_ins, date_modify,"
                       " ip_address, port_count) VALUES(?1, ?2, NULL, 'Node', 0, 0, 1, NULL, 0, NULL, ?3, ?3, ?4, 24)",
                       -1, &s, nullptr);
    int64_t i = 10000000;
    unsigned char uuid[16];
    for (auto _ : state) {
        UuidOf(++i, uuid);
        std::string name = "plain-" + std::to_string(i);
        sqlite3_bind_blob(s, 1, uuid, 16, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 4, "10.0.0.1", -1, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

void Create_Store(benchmark::State &state) {
    Fixture &f = Fixture::For(10000);
    int64_t i = 20000000;
    unsigned char uuid[16];
    for (auto _ : state) {
        UuidOf(++i, uuid);
        std::string name = "store-" + std::to_string(i);
        ZELRV_PropertyList *list = nullptr;
        ZELRV_PropertyList_Allocate(&list, 3);
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
        ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
        ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 8, "10.0.0.1", 0);
        if (ZELRV_Object_Create(f.repo, "Node", list) != 0) state.SkipWithError("create failed");
        ZELRV_PropertyList_Free(&list);
    }
}

void EnumerateNames(benchmark::State &state) {
    Fixture &f = Fixture::For(10000);
    char name[256];
    for (auto _ : state) {
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        ZELRV_ObjectList_Select(f.repo, "Leaf", nullptr, "name", 10, &list, &count, 0, nullptr);
        if (count != 100000) state.SkipWithError("wrong count");
        ZELRV_Object *obj = nullptr;
        int64_t total = 0;
        while (ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
            const ZELData *value = nullptr;
            ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &value, nullptr);
            ZELRV_Data_ToString(value, 255, name);
            total += name[0];
        }
        benchmark::DoNotOptimize(total);
        ZELRV_ObjectList_Free(&list);
    }
}

// A repository holding a tree of 1,000 classes, ten subclasses per class.
struct ClassTree {
    static constexpr int kClasses = 1000;
    std::string dir;
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repo = nullptr;

    static ClassTree &Get() {
        static ClassTree tree;
        return tree;
    }
    static std::string Name(int64_t i) { return "T" + std::to_string(i); }
    ~ClassTree() {
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

private:
    ClassTree() {
        char tmpl[] = "/tmp/bench-classes-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string path = dir + "/tree.zrep";
        std::string schema = "class T0 : ManagedObject\nend\n";
        for (int i = 1; i < kClasses; ++i) schema += "class " + Name(i) + " : " + Name((i - 1) / 10) + "\nend\n";
        char error[256];
        if (ZELRV_Repository_Create(path.c_str()) != 0 || ZELRV_Kernel_Start("bench", &kernel, 0) != 0 ||
            ZELRV_Repository_Connect(kernel, path.c_str(), &repo, nullptr, nullptr) != 0 ||
            ZELRV_Schema_LoadText(repo, schema.c_str(), error, sizeof error) != 0)
            std::abort();
    }
};

void ClassNames(benchmark::State &state, bool by_super) {
    ClassTree &tree = ClassTree::Get();
    Pick pick;
    char name[ZELRV_NAME_BUFFER_SIZE];
    int64_t names = 0;
    for (auto _ : state) {
        // Classes 0..98 have ten subclasses each.
        std::string cls = ClassTree::Name(by_super ? pick(99) : pick(ClassTree::kClasses));
        ZELRV_ClassCriteria *crit = nullptr;
        ZELRV_ClassCriteria_Allocate(&crit);
        ZELRV_ClassCriteria_Set(crit, by_super ? 0 : 1, by_super ? nullptr : cls.c_str(), by_super ? 1 : 0,
                                by_super ? cls.c_str() : nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
        ZELRV_ClassNameList *list = nullptr;
        if (ZELRV_ClassNameList_Select(tree.repo, crit, &list, 0) != 0) state.SkipWithError("select failed");
        int32_t rc = ZELRV_RC_MORE_DATA;
        while (rc == ZELRV_RC_MORE_DATA) {
            rc = ZELRV_ClassNameList_GetNext(list, name);
            ++names;
        }
        ZELRV_ClassNameList_Free(&list);
        ZELRV_ClassCriteria_Free(&crit);
    }
    benchmark::DoNotOptimize(names);
}

void ClassNames_BySuper(benchmark::State &state) { ClassNames(state, true); }
void ClassNames_ByName(benchmark::State &state) { ClassNames(state, false); }

}  // namespace

BENCHMARK(ClassNames_BySuper);
BENCHMARK(ClassNames_ByName);
BENCHMARK(Lookup_Plain)->Arg(10000)->Arg(1000000);
BENCHMARK(Lookup_ByName)->Arg(10000)->Arg(1000000);
BENCHMARK(Lookup_ByNameUuidOnly)->Arg(10000)->Arg(1000000);
BENCHMARK(Lookup_ByUuid)->Arg(10000)->Arg(1000000);
BENCHMARK(Create_Plain);
BENCHMARK(Create_Store);
BENCHMARK(EnumerateNames)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
