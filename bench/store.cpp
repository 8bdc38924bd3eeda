// bench_store: the repository store beside plain prepared SQLite statements
// doing the same work on the same file, in one process.
//
// Each Pair benchmark runs the plain statement and the store's path in
// turns (a batch of each per iteration) and reports both and their ratio as
// counters (plain_us, store_us: processor time per operation; ratio = store /
// plain); the benchmark's own time is the store's.  N is the number of objects of the
// class (10,000 and 1,000,000).
//
//   Pair_EnumNames/N       SELECT name FROM "obj_Node"   vs  ObjectList_Select "name" + GetNext + GetByName +
//                          Data_ToString of every object (plain_rowid_us: the plain scan in creation order)
//   Pair_EnumAll/N         SELECT * (every column read)  vs  ObjectList_Select all + GetNext + every
//                          property by index (value read)
//   Pair_LookupByName/N    SELECT * ... WHERE name = ?1 (every column read; plain1_us: SELECT uuid only)
//                          vs criteria "name" + ObjectList_Select (all properties, as zelex asks) +
//                          GetNext + GetByName "uuid" + frees
//   Pair_LookupByUuid/N    the same by "uuid", reading "name"
//   Pair_Create            BEGIN IMMEDIATE + INSERT + COMMIT  vs  Object_Create of the same object
//                          (on a file of its own)
//   Memory_EnumNames/N     one ObjectList_Select "name" walked to the end with every name read
//                          through GetByName (a ZELData each, kept until the list is freed): the
//                          growth of the process's resident memory while the list is alive
//                          (anon_MB: heap and other private memory; file_MB: pages of the file
//                          mapped by the engine)
//   Memory_EnumNamesCopy/N the same reading every name with ObjectProperty_CopyText
//   Memory_EnumObjects/N   ZELEx_EnumObjects of the names of every Node (the growth while it
//                          runs, sampled at its peak: after its list is built and walked; the
//                          caller's buffer is made beforehand)
//   ClassNames/BySuper     ClassNameList_Select of the direct subclasses of one
//                          class of a 1,000-class tree (ten per class) + GetNext
//                          of every name + frees
//   ClassNames/ByName      the same selecting one class by its name
//   Connect_Store/C        ZELRV_Repository_Connect + Disconnect of a repository of C classes
//                          (each with two ILPs of its own, 14 in all)
//   Connect_Plain/C        sqlite3_open_v2 + reading the schema + close, on the same file
//                          (the engine's own floor)
//
// The repositories are built once per run in a temporary folder.  Run with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true and read
// the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "moxrvapi.h"
#include "zelex.h"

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
        sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(plain, 2000);
        // The store's connection settings, so both sides read alike.
        sqlite3_exec(plain, "PRAGMA synchronous=NORMAL; PRAGMA mmap_size=268435456; PRAGMA cache_size=-16384", nullptr,
                     nullptr, nullptr);
        Fill("Node", size);
    }

    // Bulk load through SQL (building a million objects one call at a time
    // would dominate the run).
    void Fill(const char *cls, int64_t n) {
        std::string sql = std::string("INSERT INTO \"obj_") + cls +
                          "\"(uuid, name, class_name, status_no, severity, propagate_status, acknowledge,"
                          " date_ins, date_modify, ip_address, port_count) VALUES(?1, ?2, ?3, 0, 0, 1, 0,"
                          " '2024-01-01 00:00:00', '2024-01-01 00:00:00', '10.0.0.1', 24)";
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

// The calling thread's processor time (user and system), in seconds: on a
// shared machine it counts the work done, not the time spent waiting for a
// processor.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `plain` and `store` `batch` times each per iteration, in turns, and
// reports both per operation and their ratio; the iteration's time is the
// store's.  Times are the thread's processor time.  `extra` (may be null) is a third plain variant reported as
// `extra_name`.
template <class Plain, class Store, class Extra>
void Pair(benchmark::State &state, int batch, Plain &&plain, Store &&store, const char *extra_name, Extra &&extra) {
    double plain_s = 0, store_s = 0, extra_s = 0;
    int64_t ops = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int i = 0; i < batch; ++i) plain();
        const double t1 = ThreadSeconds();
        for (int i = 0; i < batch; ++i) store();
        const double t2 = ThreadSeconds();
        if (extra_name != nullptr)
            for (int i = 0; i < batch; ++i) extra();
        const double t3 = ThreadSeconds();
        plain_s += t1 - t0;
        store_s += t2 - t1;
        extra_s += t3 - t2;
        ops += batch;
        state.SetIterationTime(t2 - t1);
    }
    state.counters["plain_us"] = plain_s / static_cast<double>(ops) * 1e6;
    state.counters["store_us"] = store_s / static_cast<double>(ops) * 1e6;
    state.counters["ratio"] = store_s / plain_s;
    if (extra_name != nullptr) state.counters[extra_name] = extra_s / static_cast<double>(ops) * 1e6;
}

int64_t g_sink = 0;  // what the readers read, kept from the optimiser

// Steps a plain statement through all its rows, reading every column as
// its type says (texts and blobs copied out).  Returns the number of rows.
int64_t ReadAllRows(sqlite3_stmt *s) {
    char buffer[300];
    int64_t total = 0, rows = 0;
    const int ncols = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < ncols; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: total += sqlite3_column_int64(s, c); break;
            case SQLITE_FLOAT: total += static_cast<int64_t>(sqlite3_column_double(s, c)); break;
            case SQLITE_TEXT: {
                const unsigned char *t = sqlite3_column_text(s, c);
                const int n = sqlite3_column_bytes(s, c);
                std::memcpy(buffer, t, static_cast<size_t>(n));
                buffer[n] = '\0';
                total += buffer[0];
                break;
            }
            case SQLITE_BLOB: {
                const void *b = sqlite3_column_blob(s, c);
                const int n = sqlite3_column_bytes(s, c);
                std::memcpy(buffer, b, static_cast<size_t>(n));
                total += buffer[0];
                break;
            }
            default: break;
            }
        }
    }
    sqlite3_reset(s);
    g_sink += total;
    benchmark::DoNotOptimize(g_sink);
    return rows;
}

sqlite3_stmt *PreparePlain(Fixture &f, const char *sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(f.plain, sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
}

// Selects `properties` of every Node and reads them: by name when one
// property is selected, else every property by index.
int64_t StoreWalk(benchmark::State &state, Fixture &f, const char *properties) {
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0, props = 0;
    if (ZELRV_ObjectList_Select(f.repo, "Node", nullptr, properties, 10, &list, &count, 0, &props) != 0 ||
        count != f.size)
        state.SkipWithError("select failed");
    char text[ZELRV_DATA_MAX + 1];
    int64_t total = 0;
    ZELRV_Object *obj = nullptr;
    while (ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
        const ZELData *value = nullptr;
        if (properties != nullptr) {
            ZELRV_ObjectProperty_GetByName(obj, properties, nullptr, nullptr, &value, nullptr);
            ZELRV_Data_ToString(value, ZELRV_DATA_MAX, text);
            total += text[0];
            continue;
        }
        for (int32_t i = 0; i < props; ++i) {
            ZELRV_Object_GetPropertyByIndex(obj, i, nullptr, nullptr, nullptr, &value, nullptr);
            total += value->data[0];
        }
    }
    ZELRV_ObjectList_Free(&list);
    return total;
}

auto kNone = [] {};

void Pair_EnumNames(benchmark::State &state) {
    Fixture &f = Fixture::For(state.range(0));
    sqlite3_stmt *names = PreparePlain(f, "SELECT name FROM \"obj_Node\"");
    sqlite3_stmt *in_order = PreparePlain(f, "SELECT name FROM \"obj_Node\" ORDER BY rowid");
    int64_t total = 0;
    Pair(
        state, 1, [&] { total += ReadAllRows(names); }, [&] { total += StoreWalk(state, f, "name"); }, "plain_rowid_us",
        [&] { total += ReadAllRows(in_order); });
    benchmark::DoNotOptimize(total);
    sqlite3_finalize(names);
    sqlite3_finalize(in_order);
}

void Pair_EnumAll(benchmark::State &state) {
    Fixture &f = Fixture::For(state.range(0));
    sqlite3_stmt *all = PreparePlain(f, "SELECT * FROM \"obj_Node\"");
    int64_t total = 0;
    Pair(
        state, 1, [&] { total += ReadAllRows(all); }, [&] { total += StoreWalk(state, f, nullptr); }, nullptr, kNone);
    benchmark::DoNotOptimize(total);
    sqlite3_finalize(all);
}

// One lookup through the store: criteria on `key`, every property
// selected, the first object's `read` property.
void StoreLookup(benchmark::State &state, Fixture &f, bool by_uuid, int64_t i) {
    unsigned char uuid[16];
    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    std::string name;
    if (by_uuid) {
        UuidOf(i, uuid);
        ZELRV_ObjectCriteria_Add(crit, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0, 1);
    } else {
        name = NameOf(i);
        ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0,
                                 1);
    }
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    if (ZELRV_ObjectList_Select(f.repo, "Node", crit, nullptr, 0, &list, &count, 0, nullptr) != 0 || count != 1)
        state.SkipWithError("select failed");
    ZELRV_Object *obj = nullptr;
    ZELRV_Object_GetNext(list, &obj, nullptr);
    const ZELData *value = nullptr;
    ZELRV_ObjectProperty_GetByName(obj, by_uuid ? "name" : "uuid", nullptr, nullptr, &value, nullptr);
    benchmark::DoNotOptimize(value->data[0]);
    ZELRV_ObjectList_Free(&list);
    ZELRV_ObjectCriteria_Free(&crit);
}

// One lookup through a plain statement keyed by ?1; reads every column.
void PlainLookup(benchmark::State &state, sqlite3_stmt *s, bool by_uuid, int64_t i) {
    unsigned char uuid[16];
    std::string name;
    if (by_uuid) {
        UuidOf(i, uuid);
        sqlite3_bind_blob(s, 1, uuid, 16, SQLITE_STATIC);
    } else {
        name = NameOf(i);
        sqlite3_bind_text(s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
    }
    if (ReadAllRows(s) != 1) state.SkipWithError("not found");
}

void Lookup(benchmark::State &state, bool by_uuid) {
    Fixture &f = Fixture::For(state.range(0));
    const char *key = by_uuid ? "uuid" : "name";
    const std::string where = std::string(" FROM \"obj_Node\" WHERE ") + key + " = ?1";
    sqlite3_stmt *all = PreparePlain(f, ("SELECT *" + where).c_str());
    sqlite3_stmt *one = PreparePlain(f, (std::string("SELECT ") + (by_uuid ? "name" : "uuid") + where).c_str());
    Pick plain_pick, store_pick, one_pick;
    Pair(
        state, 256, [&] { PlainLookup(state, all, by_uuid, plain_pick(f.size)); },
        [&] { StoreLookup(state, f, by_uuid, store_pick(f.size)); }, "plain1_us",
        [&] { PlainLookup(state, one, by_uuid, one_pick(f.size)); });
    sqlite3_finalize(all);
    sqlite3_finalize(one);
}

void Pair_LookupByName(benchmark::State &state) { Lookup(state, false); }
void Pair_LookupByUuid(benchmark::State &state) { Lookup(state, true); }

void Pair_Create(benchmark::State &state) {
    Fixture &f = Fixture::For(0);  // its own file: the others keep their counts
    sqlite3_stmt *begin = PreparePlain(f, "BEGIN IMMEDIATE");
    sqlite3_stmt *commit = PreparePlain(f, "COMMIT");
    sqlite3_stmt *insert =
        PreparePlain(f,
                     "INSERT INTO \"obj_Node\"(uuid, name, label, class_name, status_no, severity, propagate_status,"
                     " alarmset_name, acknowledge, DSM_Server, date_ins, date_modify, ip_address, port_count)"
                     " VALUES(?1, ?2, NULL, ?3, 0, 0, 1, NULL, 0, NULL, ?4, ?4, ?5, 24)");
    int64_t plain_i = 10000000, store_i = 20000000;
    unsigned char uuid[16];
    auto step = [&](sqlite3_stmt *s) {
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("plain insert failed");
        sqlite3_reset(s);
    };
    Pair(
        state, 64,
        [&] {
            UuidOf(++plain_i, uuid);
            std::string name = "plain-" + std::to_string(plain_i);
            step(begin);
            sqlite3_bind_blob(insert, 1, uuid, 16, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, "Node", 4, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, "10.0.0.1", -1, SQLITE_STATIC);
            step(insert);
            step(commit);
        },
        [&] {
            UuidOf(++store_i, uuid);
            std::string name = "store-" + std::to_string(store_i);
            ZELRV_PropertyList *list = nullptr;
            ZELRV_PropertyList_Allocate(&list, 3);
            ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
            ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 8, "10.0.0.1", 0);
            if (ZELRV_Object_Create(f.repo, "Node", list) != 0) state.SkipWithError("create failed");
            ZELRV_PropertyList_Free(&list);
        },
        nullptr, kNone);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(insert);
}

// Resident memory of the process, in bytes: heap and other private memory
// ("RssAnon"), and pages of files mapped ("RssFile").
struct Resident {
    int64_t anon = 0, file = 0;
    static Resident Now() {
        Resident r;
        FILE *in = std::fopen("/proc/self/status", "r");
        if (in == nullptr) return r;
        char line[256];
        long kb = 0;
        while (std::fgets(line, sizeof line, in) != nullptr) {
            if (std::sscanf(line, "RssAnon: %ld kB", &kb) == 1) r.anon = kb * 1024;
            if (std::sscanf(line, "RssFile: %ld kB", &kb) == 1) r.file = kb * 1024;
        }
        std::fclose(in);
        return r;
    }
};

// Selects the names of every Node and reads each (through a ZELData, or
// copied with CopyText); the resident memory is sampled while the list is
// still alive.
void EnumNamesMemory(benchmark::State &state, bool copy) {
    Fixture &f = Fixture::For(state.range(0));
    char name[ZELRV_DATA_MAX + 1];
    Resident before, during;
    for (auto _ : state) {
        before = Resident::Now();
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        if (ZELRV_ObjectList_Select(f.repo, "Node", nullptr, "name", 10, &list, &count, 0, nullptr) != 0 ||
            count != f.size)
            state.SkipWithError("select failed");
        ZELRV_Object *obj = nullptr;
        int64_t total = 0;
        while (ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
            if (copy) {
                ZELRV_ObjectProperty_CopyText(obj, "name", ZELRV_DATA_MAX, name);
            } else {
                const ZELData *value = nullptr;
                ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &value, nullptr);
                ZELRV_Data_ToString(value, ZELRV_DATA_MAX, name);
            }
            total += name[0];
        }
        during = Resident::Now();
        benchmark::DoNotOptimize(total);
        ZELRV_ObjectList_Free(&list);
    }
    state.counters["anon_MB"] = static_cast<double>(during.anon - before.anon) / 1e6;
    state.counters["file_MB"] = static_cast<double>(during.file - before.file) / 1e6;
}

void Memory_EnumNames(benchmark::State &state) { EnumNamesMemory(state, false); }
void Memory_EnumNamesCopy(benchmark::State &state) { EnumNamesMemory(state, true); }

// ZELEx_EnumObjects frees its list before it returns, so the growth is
// read from the process's peak (VmHWM) against the memory before the call.
int64_t PeakResident() {
    FILE *in = std::fopen("/proc/self/status", "r");
    if (in == nullptr) return 0;
    char line[256];
    long kb = 0, peak = 0;
    while (std::fgets(line, sizeof line, in) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peak = kb;
    std::fclose(in);
    return peak * 1024;
}

void ResetPeakResident() {
    FILE *out = std::fopen("/proc/self/clear_refs", "w");
    if (out == nullptr) return;
    std::fputs("5", out);
    std::fclose(out);
}

void Memory_EnumObjects(benchmark::State &state) {
    Fixture &f = Fixture::For(state.range(0));
    std::string buffer(static_cast<size_t>(f.size) * 16, '\0');
    int64_t before = 0, peak = 0;
    for (auto _ : state) {
        buffer[0] = '\0';
        ResetPeakResident();
        Resident r = Resident::Now();
        before = r.anon + r.file;
        int32_t count = 0;
        if (ZELEx_EnumObjects(f.repo, "Node", nullptr, &count, buffer.data(), 1) != 0 || count != f.size)
            state.SkipWithError("enumeration failed");
        peak = PeakResident();
    }
    state.counters["peak_growth_MB"] = static_cast<double>(peak - before) / 1e6;
    state.counters["list_MB"] = static_cast<double>(buffer.size()) / 1e6;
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

// Repositories of `classes` classes below ManagedObject, for connecting.
struct ConnectFixture {
    std::string dir, path;

    static ConnectFixture &For(int64_t classes) {
        static std::map<int64_t, std::unique_ptr<ConnectFixture>> all;
        auto &f = all[classes];
        if (!f) f.reset(new ConnectFixture(classes));
        return *f;
    }
    ~ConnectFixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

private:
    explicit ConnectFixture(int64_t classes) {
        char tmpl[] = "/tmp/bench-connect-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/connect.zrep";
        std::string schema;
        for (int64_t i = 0; i < classes; ++i)
            schema += "class C" + std::to_string(i) +
                      " : ManagedObject\n  ilp address string(45)\n  ilp ports long = 24\nend\n";
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repo = nullptr;
        char error[256];
        if (ZELRV_Repository_Create(path.c_str()) != 0 || ZELRV_Kernel_Start("bench", &kernel, 0) != 0 ||
            ZELRV_Repository_Connect(kernel, path.c_str(), &repo, nullptr, nullptr) != 0 ||
            ZELRV_Schema_LoadText(repo, schema.c_str(), error, sizeof error) != 0)
            std::abort();
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
    }
};

void Connect_Store(benchmark::State &state) {
    ConnectFixture &f = ConnectFixture::For(state.range(0));
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Kernel_Start("bench", &kernel, 0);
    for (auto _ : state) {
        ZELRV_Repository *repo = nullptr;
        if (ZELRV_Repository_Connect(kernel, f.path.c_str(), &repo, nullptr, nullptr) != 0)
            state.SkipWithError("connect failed");
        ZELRV_Repository_Disconnect(&repo);
    }
    ZELRV_Kernel_Stop(&kernel);
}

void Connect_Plain(benchmark::State &state) {
    ConnectFixture &f = ConnectFixture::For(state.range(0));
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(f.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("open failed");
        sqlite3_close(db);
    }
}

}  // namespace

BENCHMARK(Connect_Store)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Connect_Plain)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClassNames_BySuper);
BENCHMARK(ClassNames_ByName);
BENCHMARK(Pair_LookupByName)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Pair_LookupByUuid)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Pair_Create)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Pair_EnumNames)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Pair_EnumAll)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Memory_EnumNames)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Memory_EnumNamesCopy)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Memory_EnumObjects)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
