// associations_inclusions.cpp - the two-call enumeration of the children of
// an object with 10,000 children (one Inclusion each): the counting call
// (which looks every child up by class and UUID) and the copying call,
// timed together as a caller makes them.  Target: under 0.2 s.
//
// The repository is made once per run (not timed) in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zelex.h"

namespace {

// Each child is one Device plus one Inclusion under the parent; the counting call must report
// exactly this many, and the name and class buffers are sized from it.
constexpr int kChildren = 10000;

// Copies the four bytes of i into a zeroed UUID and sets the last byte to 0x51. The parent is
// UuidOf(0), child i is UuidOf(i), and Inclusion i is UuidOf(i + 1000000), which keeps Inclusion
// UUIDs apart from device UUIDs for i up to 10,000.
ZELEx_UUID UuidOf(uint32_t i) {
    ZELEx_UUID u{};
    std::memcpy(u.bytes, &i, sizeof i);
    u.bytes[15] = 0x51;
    return u;
}

// Adds the value as present (null flag 0) and aborts the whole run on any failure, so timing never
// starts on a half-built family.
void Add(ZELRV_PropertyList *list, const char *name, int32_t type, int32_t length, const void *value) {
    if (ZELRV_PropertyList_Add(list, name, type, length, value, 0) != 0) std::abort();
}

// Builds the whole fixture in the constructor: create and start the repository, load a one-class
// schema, then make the parent and, for each child, the child Device followed by the Inclusion
// that points from parent to child. The destructor shuts down and deletes the folder.
class Family {
public:
    Family() {
        // The folder name carries the process id, so two runs at once use different files.
        dir_ = std::filesystem::temp_directory_path() / ("zelex-bench-inclusions-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / "family.zrep").string();
        if (ZELRV_Repository_Create(path.c_str()) != 0 ||
            ZELEx_StartUp(path.c_str(), "bench", &repository_, &kernel_, "", "") != 0 ||
            ZELRV_Schema_LoadText(repository_, "class Device : ManagedObject\nend\n", nullptr, 0) != 0) {
            std::abort();
        }
        // Written to stderr, which keeps it out of the benchmark table on stdout.
        std::fprintf(stderr, "making a parent with %d children ...\n", kChildren);
        MakeDevice(0, "parent");
        const ZELEx_UUID parent = UuidOf(0);
        const char *cls = "Device";
        for (uint32_t i = 1; i <= kChildren; ++i) {
            MakeDevice(i, "child-" + std::to_string(i));
            ZELRV_PropertyList *list = nullptr;
            ZELRV_PropertyList_Allocate(&list, 5);
            const ZELEx_UUID uuid = UuidOf(i + 1000000), child = UuidOf(i);
            Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes);
            Add(list, "parent_class", ZELRV_TYPE_STRING, 30, cls);
            Add(list, "parent_uuid", ZELRV_TYPE_UUID, 16, parent.bytes);
            Add(list, "child_class", ZELRV_TYPE_STRING, 30, cls);
            Add(list, "child_uuid", ZELRV_TYPE_UUID, 16, child.bytes);
            if (ZELRV_Object_Create(repository_, "Inclusion", list) != 0) std::abort();
            ZELRV_PropertyList_Free(&list);
        }
    }
    ~Family() {
        ZELEx_ShutDown(repository_, kernel_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ZELRV_Repository *repository() const { return repository_; }

private:
    void MakeDevice(uint32_t i, const std::string &name) {
        ZELRV_PropertyList *list = nullptr;
        ZELRV_PropertyList_Allocate(&list, 2);
        const ZELEx_UUID uuid = UuidOf(i);
        Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes);
        Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str());
        if (ZELRV_Object_Create(repository_, "Device", list) != 0) std::abort();
        ZELRV_PropertyList_Free(&list);
    }

    std::filesystem::path dir_;
    ZELRV_Repository *repository_ = nullptr;
    ZELRV_Kernel *kernel_ = nullptr;
};

void BM_EnumChildInclusions(benchmark::State &state) {
    // Static, so the 10,000-child family is built once on first call, outside every timed loop,
    // and removed at program exit.
    static Family family;
    // Both buffers are allocated before the loop, so each iteration times only the two enumeration
    // calls.
    std::vector<char> names(kChildren * ZELEX_INCLUSION_NAME_ITEM_SIZE);
    std::vector<char> classes(kChildren * ZELEX_INCLUSION_CLASS_ITEM_SIZE);
    for (auto _ : state) {
        uint32_t count = 0;
        // The first call passes null buffers and gets only the count. A count other than kChildren
        // also fails the run before the copying call fills names and classes.
        if (ZELEx_EnumChildInclusions(family.repository(), UuidOf(0), "Device", nullptr, &count, nullptr, nullptr) !=
                0 ||
            count != kChildren ||
            ZELEx_EnumChildInclusions(family.repository(), UuidOf(0), "Device", nullptr, &count, names.data(),
                                      classes.data()) != 0) {
            state.SkipWithError("enumeration failed");
            break;
        }
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["children"] = kChildren;
}
BENCHMARK(BM_EnumChildInclusions)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
