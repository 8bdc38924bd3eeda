// objects_lookup.cpp - the cost of the object operations of libzelex on
// repositories of 10,000 and 1,000,000 objects:
//   - ZELEx_GetUuidByClassAndName against the store's own select-by-name
//     path (criteria "name", object-list select, first object, its "uuid");
//   - ZELEx_GetILPValue and ZELEx_SetILPValue per call;
//   - ZELEx_EnumObjects listing 100,000 names of one class, against
//     ZELEx_MaEnumObjects (the allocated list; 10,000 and 100,000 names show
//     that it grows linearly) and VBZELEx_EnumObjects (two passes into a
//     string array);
//   - ZELEx_MaBuildObjectStructure against the two calls of
//     ZELEx_BuildObjectStructure (count, then fill a list of count - 2).
//
// The repositories are made on first use (not timed) in a temporary folder,
// or, when ZELEX_BENCH_DIR is set, in that folder, where they are kept and
// reused by later runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vbzelex.h"
#include "zelex.h"

namespace {

// l_long has a default of 7. Populate sets only uuid and name, so reads of l_long start from the
// schema default until BM_SetILPValue writes it.
const char *kSchema = R"(
class Device : ManagedObject
    ilp l_long   long = 7
    ilp s_text   string(40)
end
)";

std::string ObjectName(int64_t i) { return "object-" + std::to_string(i); }

// One repository file per (class, count), named objects_<cls>_<count>.zrep. It connects through
// the kernel directly instead of ZELEx_StartUp. The file is populated only when it did not exist
// before, so a file kept in ZELEX_BENCH_DIR is reused without rebuilding.
class BenchRepository {
public:
    BenchRepository(const std::string &cls, int64_t objects) : objects_(objects) {
        const char *keep = std::getenv("ZELEX_BENCH_DIR");
        std::filesystem::path dir;
        if (keep != nullptr && *keep != '\0') {
            dir = keep;
        } else {
            dir = std::filesystem::temp_directory_path() / ("zelex-bench-" + std::to_string(::getpid()));
            // Only the temporary case records the folder; the destructor removes it only when this
            // is set, which leaves a ZELEX_BENCH_DIR folder in place.
            temporary_ = dir;
        }
        std::filesystem::create_directories(dir);
        path_ = (dir / ("objects_" + cls + "_" + std::to_string(objects) + ".zrep")).string();
        // Checked before the create call, because afterward the file always exists and the
        // populate decision would be lost.
        const bool exists = std::filesystem::exists(path_);
        if (!exists && ZELRV_Repository_Create(path_.c_str()) != 0) std::abort();
        if (ZELRV_Kernel_Start("bench", &kernel_, 0) != 0 ||
            ZELRV_Repository_Connect(kernel_, path_.c_str(), &repository_, nullptr, nullptr) != 0) {
            std::abort();
        }
        if (!exists) Populate(cls);
    }
    ~BenchRepository() {
        // Disconnects before stopping the kernel, the reverse of the start order.
        ZELRV_Repository_Disconnect(&repository_);
        ZELRV_Kernel_Stop(&kernel_);
        if (!temporary_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(temporary_, ec);
        }
    }
    ZELRV_Repository *repository() const { return repository_; }
    int64_t objects() const { return objects_; }

private:
    // When cls is not Device, an empty class of that name is appended, e.g. "class Listed :
    // ManagedObject". Object i gets i's eight bytes as UUID with 0x42 last, and the name object-i.
    // Objects are created one call at a time, without a batch.
    void Populate(const std::string &cls) {
        char error[256] = "";
        std::string schema = kSchema;
        if (cls != "Device") schema += "class " + cls + " : ManagedObject\nend\n";
        if (ZELRV_Schema_LoadText(repository_, schema.c_str(), error, sizeof error) != 0) {
            std::fprintf(stderr, "schema: %s\n", error);
            std::abort();
        }
        std::fprintf(stderr, "making %lld objects of %s in %s ...\n", static_cast<long long>(objects_), cls.c_str(),
                     path_.c_str());
        for (int64_t i = 0; i < objects_; ++i) {
            ZELRV_PropertyList *list = nullptr;
            ZELRV_PropertyList_Allocate(&list, 2);
            unsigned char uuid[16] = {};
            std::memcpy(uuid, &i, sizeof i);
            uuid[15] = 0x42;
            const std::string name = ObjectName(i);
            ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
            if (ZELRV_Object_Create(repository_, cls.c_str(), list) != 0) std::abort();
            ZELRV_PropertyList_Free(&list);
        }
    }

    int64_t objects_;
    std::string path_;
    std::filesystem::path temporary_;
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repository_ = nullptr;
};

// Cached by (class, count), so Device with 10,000 objects is built once and shared by every
// benchmark asking for it. The entries live until program exit.
BenchRepository &Repository(const std::string &cls, int64_t objects) {
    static std::map<std::pair<std::string, int64_t>, std::unique_ptr<BenchRepository>> repositories;
    auto &slot = repositories[{cls, objects}];
    if (!slot) slot = std::make_unique<BenchRepository>(cls, objects);
    return *slot;
}

// Names looked up in turn: spread over the whole class.
std::vector<std::string> Names(int64_t objects) {
    std::vector<std::string> names;
    // The stride 7919 shares no factor with 10,000 or 1,000,000, so the 1,024 indices are distinct
    // and spread across the class. For example, with 10,000 objects, i = 2 gives 15838 % 10000 =
    // "object-5838".
    for (int64_t i = 0; i < 1024; ++i) names.push_back(ObjectName((i * 7919) % objects));
    return names;
}

// The store's own path: what a program does without zelex.
int32_t StoreSelectByName(ZELRV_Repository *repository, const char *cls, const std::string &name,
                          unsigned char uuid[16]) {
    // Each step runs only when the one before returned 0, so the first failing code is returned.
    // Both lists are freed on every path.
    ZELRV_ObjectCriteria *criteria = nullptr;
    ZELRV_ObjectList *list = nullptr;
    int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria, 1);
    if (rc == 0) {
        rc = ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()),
                                      name.c_str(), 0, 1);
    }
    int32_t count = 0;
    if (rc == 0) rc = ZELRV_ObjectList_Select(repository, cls, criteria, nullptr, 0, &list, &count, 0, nullptr);
    ZELRV_Object *object = nullptr;
    if (rc == 0) rc = ZELRV_Object_GetNext(list, &object, nullptr);
    const ZELData *value = nullptr;
    if (rc == 0) rc = ZELRV_ObjectProperty_GetByName(object, "uuid", nullptr, nullptr, &value, nullptr);
    // The 16 bytes are taken from the selected object's value before the object list is freed
    // below.
    if (rc == 0) std::memcpy(uuid, value->data, 16);
    ZELRV_ObjectList_Free(&list);
    ZELRV_ObjectCriteria_Free(&criteria);
    return rc;
}

void BM_StoreSelectByName(benchmark::State &state) {
    BenchRepository &repo = Repository("Device", state.range(0));
    const std::vector<std::string> names = Names(repo.objects());
    size_t i = 0;
    unsigned char uuid[16];
    for (auto _ : state) {
        // The index cycles through the 1,024 names, so successive calls hit different objects.
        if (StoreSelectByName(repo.repository(), "Device", names[i++ % names.size()], uuid) != 0) {
            state.SkipWithError("select failed");
            break;
        }
        benchmark::DoNotOptimize(uuid);
    }
}

void BM_GetUuidByClassAndName(benchmark::State &state) {
    BenchRepository &repo = Repository("Device", state.range(0));
    const std::vector<std::string> names = Names(repo.objects());
    size_t i = 0;
    ZELEx_UUID uuid;
    for (auto _ : state) {
        if (ZELEx_GetUuidByClassAndName(repo.repository(), "Device", names[i++ % names.size()].c_str(), &uuid) != 0) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(uuid);
    }
}

void BM_GetILPValue(benchmark::State &state) {
    BenchRepository &repo = Repository("Device", state.range(0));
    const std::vector<std::string> names = Names(repo.objects());
    size_t i = 0;
    // Passing sizeof value - 1 leaves one byte of the buffer spare.
    char value[ZELEX_PROPERTY_VALUE_SIZE];
    for (auto _ : state) {
        if (ZELEx_GetILPValue(repo.repository(), "Device", names[i++ % names.size()].c_str(), "l_long", value,
                              sizeof value - 1) != 0) {
            state.SkipWithError("get failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}

void BM_SetILPValue(benchmark::State &state) {
    BenchRepository &repo = Repository("Device", state.range(0));
    const std::vector<std::string> names = Names(repo.objects());
    size_t i = 0;
    for (auto _ : state) {
        // The text written is the counter before its increment, so successive calls write
        // different numbers to l_long.
        const std::string value = std::to_string(i);
        if (ZELEx_SetILPValue(repo.repository(), "Device", names[i++ % names.size()].c_str(), "l_long",
                              value.c_str()) != 0) {
            state.SkipWithError("set failed");
            break;
        }
    }
}

void BM_EnumObjects(benchmark::State &state) {
    // A separate "Listed" class keeps the Device objects out of the listing. The buffer allows 32
    // bytes per name plus one; "object-99999" needs 12.
    BenchRepository &repo = Repository("Listed", state.range(0));
    std::vector<char> buffer(static_cast<size_t>(repo.objects()) * 32 + 1);
    int32_t count = 0;
    for (auto _ : state) {
        if (ZELEx_EnumObjects(repo.repository(), "Listed", nullptr, &count, buffer.data(), 1) != 0 ||
            count != repo.objects()) {
            state.SkipWithError("enumeration failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["names"] = count;
}

void BM_MaEnumObjects(benchmark::State &state) {
    BenchRepository &repo = Repository("Listed", state.range(0));
    int32_t count = 0;
    for (auto _ : state) {
        char *list = nullptr;
        // The list is freed before the result is checked, so a failed iteration does not keep it.
        const int32_t rc = ZELEx_MaEnumObjects(repo.repository(), "Listed", nullptr, &count, &list, 1);
        benchmark::DoNotOptimize(list);
        ZELEx_Free(list);
        if (rc != 0 || count != repo.objects()) {
            state.SkipWithError("enumeration failed");
            break;
        }
    }
    state.counters["names"] = count;
}

void BM_VBEnumObjects(benchmark::State &state) {
    BenchRepository &repo = Repository("Listed", state.range(0));
    SAFEARRAY *names = nullptr;  // reused, as a program's variable is
    for (auto _ : state) {
        // The Visual Basic wrapper takes the repository as an integer handle, hence the cast to
        // intptr_t.
        if (VBZELEx_EnumObjects(reinterpret_cast<intptr_t>(repo.repository()), "Listed", nullptr, &names, 1) != 0) {
            state.SkipWithError("enumeration failed");
            break;
        }
        benchmark::DoNotOptimize(names);
    }
    int32_t upper = 0;
    // Only the array from the last iteration is inspected and destroyed. Its upper bound on
    // dimension 1 becomes the names counter.
    SafeArrayGetUBound(names, 1, &upper);
    state.counters["names"] = upper;
    SafeArrayDestroy(names);
}

void BM_BuildObjectStructure(benchmark::State &state) {
    BenchRepository &repo = Repository("Device", state.range(0));
    const std::vector<std::string> names = Names(repo.objects());
    size_t i = 0;
    for (auto _ : state) {
        const char *name = names[i++ % names.size()].c_str();
        int32_t count = 0;
        PropertyStruct *list = nullptr;
        // The first call has no list and only sets count. The second fills a list of count - 2
        // nodes, e.g. 3 nodes for a count of 5. A count below 3 fails the run.
        int32_t rc = ZELEx_BuildObjectStructure(repo.repository(), "Device", name, nullptr, &count);
        if (rc == 0) {
            list = ZELEx_AllocPropertyStruct(count - 2);
            rc = ZELEx_BuildObjectStructure(repo.repository(), "Device", name, list, &count);
        }
        benchmark::DoNotOptimize(list);
        // Freed before the check, so the list from a failing iteration is released too.
        ZELEx_FreePropertyStruct(list);
        if (rc != 0 || count < 3) {
            state.SkipWithError("structure failed");
            break;
        }
    }
}

void BM_MaBuildObjectStructure(benchmark::State &state) {
    BenchRepository &repo = Repository("Device", state.range(0));
    const std::vector<std::string> names = Names(repo.objects());
    size_t i = 0;
    for (auto _ : state) {
        int32_t count = 0;
        PropertyStruct *list = nullptr;
        const int32_t rc =
            ZELEx_MaBuildObjectStructure(repo.repository(), "Device", names[i++ % names.size()].c_str(), &list, &count);
        benchmark::DoNotOptimize(list);
        ZELEx_FreePropertyStruct(list);
        if (rc != 0 || count < 3) {
            state.SkipWithError("structure failed");
            break;
        }
    }
}

// Lookups and ILP access run at both sizes, enumerations at 100,000 names, and the structure
// builders only at 10,000 objects.
BENCHMARK(BM_StoreSelectByName)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetUuidByClassAndName)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetILPValue)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetILPValue)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumObjects)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaEnumObjects)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VBEnumObjects)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildObjectStructure)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaBuildObjectStructure)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
