// objects_lifecycle.cpp - the cost of making, deleting and reading objects:
//   - ZELEx_CreateObject with 10 properties against ZELRV_Object_Create
//     with the same list prepared by hand (target: within 1.5x);
//   - ZELEx_DeleteObjectEx of a three-level tree of 10,000 objects (1 + 100
//     + 9,899 below them; target: under 1 s), per object in the counters;
//   - ZELEx_GetSeverity against ZELEx_GetILPValue of the same object
//     (target: within 1.2x).
// Repositories are made in a temporary folder (not timed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zelex.h"

namespace {

// One Device class with ten ILPs of mixed string, long, double, flag and text types. Both create
// benchmarks fill all ten.
const char *kSchema = R"(
class Device : ManagedObject
    ilp p0 string(40)
    ilp p1 string(40)
    ilp p2 long
    ilp p3 long
    ilp p4 double
    ilp p5 flag
    ilp p6 string(64)
    ilp p7 text(80)
    ilp p8 long
    ilp p9 string(40)
end
)";

// Each Repo removes any stale file of its name, then creates, starts and loads the schema,
// aborting on any failure. The destructor removes the whole pid-named folder, including the files
// of any other Repo in the same run.
class Repo {
public:
    explicit Repo(const std::string &name) {
        dir_ = std::filesystem::temp_directory_path() / ("zelex-bench-lifecycle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / (name + ".zrep")).string();
        std::filesystem::remove(path);
        if (ZELRV_Repository_Create(path.c_str()) != 0 ||
            ZELEx_StartUp(path.c_str(), "bench", &repository_, &kernel_, "", "") != 0 ||
            ZELRV_Schema_LoadText(repository_, kSchema, nullptr, 0) != 0) {
            std::abort();
        }
    }
    ~Repo() {
        ZELEx_ShutDown(repository_, kernel_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ZELRV_Repository *repository() const { return repository_; }

private:
    std::filesystem::path dir_;
    ZELRV_Repository *repository_ = nullptr;
    ZELRV_Kernel *kernel_ = nullptr;
};

// The same ten values BM_StoreCreate10 passes in binary, given here as text in p0..p9 order, so
// both benchmarks create equal objects.
const char *kValues[10] = {"alpha", "beta", "12", "-7", "2.5", "1", "gamma", "some longer text", "42", "delta"};

void BM_StoreCreate10(benchmark::State &state) {
    Repo repo("store");
    const int32_t i2 = 12, i3 = -7, i8 = 42, flag = 1;
    const double d = 2.5;
    int64_t n = 0;
    for (auto _ : state) {
        // The list is built and freed inside the loop, so the store timing includes preparing the
        // list, as the zelex call must do too.
        ZELRV_PropertyList *list = nullptr;
        ZELRV_PropertyList_Allocate(&list, 12);
        // n is incremented before the memcpy, so the first iteration makes name "o0" with UUID
        // bytes of 1. Both stay unique on every iteration.
        const std::string name = "o" + std::to_string(n++);
        unsigned char uuid[16] = {};
        std::memcpy(uuid, &n, sizeof n);
        ZELRV_PropertyList_Add(list, "p0", 0, 5, "alpha", 0);
        ZELRV_PropertyList_Add(list, "p1", 0, 4, "beta", 0);
        ZELRV_PropertyList_Add(list, "p2", 1, 4, &i2, 0);
        ZELRV_PropertyList_Add(list, "p3", 1, 4, &i3, 0);
        ZELRV_PropertyList_Add(list, "p4", 9, 8, &d, 0);
        ZELRV_PropertyList_Add(list, "p5", 11, 4, &flag, 0);
        ZELRV_PropertyList_Add(list, "p6", 0, 5, "gamma", 0);
        ZELRV_PropertyList_Add(list, "p7", 12, 16, "some longer text", 0);
        ZELRV_PropertyList_Add(list, "p8", 1, 4, &i8, 0);
        ZELRV_PropertyList_Add(list, "p9", 0, 5, "delta", 0);
        ZELRV_PropertyList_Add(list, "name", 0, static_cast<int32_t>(name.size()), name.c_str(), 0);
        ZELRV_PropertyList_Add(list, "uuid", 10, 16, uuid, 0);
        if (ZELRV_Object_Create(repo.repository(), "Device", list) != 0) state.SkipWithError("create failed");
        ZELRV_PropertyList_Free(&list);
    }
}
BENCHMARK(BM_StoreCreate10)->MinTime(1.0);

void BM_ZelexCreate10(benchmark::State &state) {
    Repo repo("zelex");
    // The ten-node list is filled once outside the loop. Walking node->next, node k gets name
    // "p<k>" and kValues[k], and every create call reuses it with only the object name changing.
    PropertyStruct *list = ZELEx_AllocPropertyStruct(10);
    int k = 0;
    for (PropertyStruct *node = list; node != nullptr; node = node->next, ++k) {
        std::snprintf(node->name, sizeof node->name, "p%d", k);
        std::snprintf(node->value, sizeof node->value, "%s", kValues[k]);
    }
    int64_t n = 0;
    for (auto _ : state) {
        const std::string name = "o" + std::to_string(n++);
        if (ZELEx_CreateObject(repo.repository(), "Device", name.c_str(), list) != 0)
            state.SkipWithError("create failed");
    }
    ZELEx_FreePropertyStruct(list);
}
BENCHMARK(BM_ZelexCreate10)->MinTime(1.0);

// The Inclusion's UUID is the child's number with 0x77 as the last byte. Device UUIDs made by Make
// end in 0, so the two never collide. The parent and child UUIDs are the bare numbers, which match
// Make.
void Include(ZELRV_Repository *repository, uint32_t parent, uint32_t child) {
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 5);
    unsigned char uuid[16] = {}, p[16] = {}, c[16] = {};
    std::memcpy(p, &parent, 4);
    std::memcpy(c, &child, 4);
    std::memcpy(uuid, &child, 4);
    uuid[15] = 0x77;
    ZELRV_PropertyList_Add(list, "uuid", 10, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "parent_class", 0, 30, "Device", 0);
    ZELRV_PropertyList_Add(list, "parent_uuid", 10, 16, p, 0);
    ZELRV_PropertyList_Add(list, "child_class", 0, 30, "Device", 0);
    ZELRV_PropertyList_Add(list, "child_uuid", 10, 16, c, 0);
    if (ZELRV_Object_Create(repository, "Inclusion", list) != 0) std::abort();
    ZELRV_PropertyList_Free(&list);
}

// Makes Device i with only a UUID (i's four bytes) and the name "n<i>". For example, i = 1 gives
// "n1", the name the delete and read benchmarks use.
void Make(ZELRV_Repository *repository, uint32_t i) {
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 2);
    unsigned char uuid[16] = {};
    std::memcpy(uuid, &i, 4);
    const std::string name = "n" + std::to_string(i);
    ZELRV_PropertyList_Add(list, "uuid", 10, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "name", 0, static_cast<int32_t>(name.size()), name.c_str(), 0);
    if (ZELRV_Object_Create(repository, "Device", list) != 0) std::abort();
    ZELRV_PropertyList_Free(&list);
}

void BM_DeleteTree10000(benchmark::State &state) {
    constexpr uint32_t kObjects = 10000;
    Repo repo("tree");
    Make(repo.repository(), 1);
    // Parent choice, for example: i = 50 goes under the root 1; i = 102 goes under 2 + 2 = 4; i =
    // 150 goes under 2 + 50 = 52. All deeper objects hang below 2..101.
    for (uint32_t i = 2; i <= kObjects; ++i) {
        Make(repo.repository(), i);
        // 2..101 under the root, the rest spread under those.
        Include(repo.repository(), i <= 101 ? 1 : 2 + (i % 100), i);
    }
    for (auto _ : state) {  // one iteration: the tree is gone afterwards
        if (ZELEx_DeleteObjectEx(repo.repository(), "n1", "Device", 1) != 0) state.SkipWithError("delete failed");
    }
    // An inverted rate counter divides elapsed time by kObjects × iterations, giving time per
    // deleted object.
    state.counters["per_object_us"] =
        benchmark::Counter(kObjects * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteTree10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reads "severity" from a Device made with only uuid and name. Passing 15 leaves room in the
// 16-byte buffer.
void BM_GetILPValue(benchmark::State &state) {
    Repo repo("read");
    Make(repo.repository(), 1);
    char value[16];
    for (auto _ : state) {
        if (ZELEx_GetILPValue(repo.repository(), "Device", "n1", "severity", value, 15) != 0)
            state.SkipWithError("read");
    }
}
BENCHMARK(BM_GetILPValue)->MinTime(1.0);

void BM_GetSeverity(benchmark::State &state) {
    Repo repo("severity");
    Make(repo.repository(), 1);
    for (auto _ : state) {
        // 999 is treated as the failing return.
        if (ZELEx_GetSeverity(repo.repository(), "Device", "n1") == 999) state.SkipWithError("read");
    }
}
BENCHMARK(BM_GetSeverity)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
