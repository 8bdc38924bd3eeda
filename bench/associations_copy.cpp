// associations_copy.cpp - the cost of copying objects between repositories
// and of the link lookups:
//   - ZELEx_CopyObject against the same work done directly through the
//     store (select the object from the source, build the property list
//     from its properties, create it in the destination); target: within
//     1.5x.  Both run in one program, in turns, on the same files;
//   - ZELEx_IfLinkIsValid per call, ZELEx_IfLinkExist, and both with
//     10,000 and 1,000,000 links in the repository (each object the source
//     of ten links), which should cost the same.
// Repositories are made in a temporary folder (not timed); the large one
// is filled in one batch.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "zelex.h"

namespace {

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

std::filesystem::path Folder() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zelex-bench-copy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

class Repo {
public:
    explicit Repo(const std::string &name) {
        path_ = (Folder() / (name + ".zrep")).string();
        std::filesystem::remove(path_);
        if (ZELRV_Repository_Create(path_.c_str()) != 0 ||
            ZELEx_StartUp(path_.c_str(), "bench", &repository_, &kernel_, "", "") != 0 ||
            ZELRV_Schema_LoadText(repository_, kSchema, nullptr, 0) != 0) {
            std::abort();
        }
    }
    ~Repo() {
        ZELEx_ShutDown(repository_, kernel_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    Repo(const Repo &) = delete;
    Repo &operator=(const Repo &) = delete;
    ZELRV_Repository *repository() const { return repository_; }

private:
    std::string path_;
    ZELRV_Repository *repository_ = nullptr;
    ZELRV_Kernel *kernel_ = nullptr;
};

ZELEx_UUID NumberedUuid(int64_t n, unsigned char kind) {
    ZELEx_UUID uuid{};
    std::memcpy(uuid.bytes, &n, sizeof n);
    uuid.bytes[15] = kind;
    return uuid;
}

std::string ObjectName(int64_t n) { return "device-" + std::to_string(n); }

// Makes the Device `n` (UUID NumberedUuid(n, 1)) with ten values.
void MakeDevice(ZELRV_Repository *repository, int64_t n) {
    const int32_t i2 = 12, i3 = -7, i8 = 42, flag = 1;
    const double d = 2.5;
    const ZELEx_UUID uuid = NumberedUuid(n, 1);
    const std::string name = ObjectName(n);
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 13);
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
    ZELRV_PropertyList_Add(list, "label", ZELRV_TYPE_STRING, 5, "Label", 0);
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
    if (ZELRV_Object_Create(repository, "Device", list) != 0) std::abort();
    ZELRV_PropertyList_Free(&list);
}

constexpr int64_t kSourceObjects = 2000;

// The source of the copies: kSourceObjects Devices, made once.
Repo &CopySource() {
    static Repo *source = [] {
        auto *repo = new Repo("copy-source");
        ZELRV_Repository_BeginBatch(repo->repository());
        for (int64_t n = 0; n < kSourceObjects; ++n) MakeDevice(repo->repository(), n);
        ZELRV_Repository_EndBatch(repo->repository(), 1);
        return repo;
    }();
    return *source;
}

// The copy as a caller of the store would write it by hand: select by
// name, every property into the list (no dates), create.
int32_t StoreCopy(ZELRV_Repository *source, ZELRV_Repository *destination, const std::string &name) {
    ZELRV_ObjectCriteria *criteria = nullptr;
    ZELRV_ObjectList *objects = nullptr;
    ZELRV_PropertyList *list = nullptr;
    int32_t count = 0, properties = 0;
    ZELRV_ObjectCriteria_Allocate(&criteria, 1);
    ZELRV_ObjectCriteria_Add(criteria, "name", 0, static_cast<int32_t>(name.size()), name.c_str(), 0, 1);
    int32_t rc = ZELRV_ObjectList_Select(source, "Device", criteria, nullptr, 0, &objects, &count, 0, &properties);
    ZELRV_Object *object = nullptr;
    if (rc == 0) rc = ZELRV_Object_GetNext(objects, &object, nullptr);
    if (rc == 0) rc = ZELRV_PropertyList_Allocate(&list, properties);
    for (int32_t i = 0; rc == 0; ++i) {
        char prop[ZELRV_NAME_BUFFER_SIZE];
        int32_t type = 0, length = 0;
        const ZELData *value = nullptr;
        unsigned char has = 0;
        if (ZELRV_Object_GetPropertyByIndex(object, i, prop, &type, &length, &value, &has) != 0) break;
        if (std::strcmp(prop, "date_ins") == 0 || std::strcmp(prop, "date_modify") == 0) continue;
        rc = ZELRV_PropertyList_Add(list, prop, type, has ? length : 0, has ? value : nullptr, has ? 0 : 1);
    }
    if (rc == 0) rc = ZELRV_Object_Create(destination, "Device", list);
    ZELRV_PropertyList_Free(&list);
    ZELRV_ObjectList_Free(&objects);
    ZELRV_ObjectCriteria_Free(&criteria);
    return rc;
}

// Copies source objects in turn into a fresh destination; `zelex` picks the
// library or the store.
void CopyObjects(benchmark::State &state, bool zelex) {
    Repo &source = CopySource();
    Repo destination(zelex ? "copy-zelex" : "copy-store");
    int64_t n = 0;
    for (auto _ : state) {
        const std::string name = ObjectName(n++ % kSourceObjects);
        const int32_t rc =
            zelex ? ZELEx_CopyObject(source.repository(), destination.repository(), "Device", name.c_str(), nullptr)
                  : StoreCopy(source.repository(), destination.repository(), name);
        if (rc != 0) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CopyObject(benchmark::State &state) { CopyObjects(state, true); }
void BM_StoreCopy(benchmark::State &state) { CopyObjects(state, false); }
BENCHMARK(BM_StoreCopy)->Iterations(2000)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_CopyObject)->Iterations(2000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// A repository of `links` links among links / 10 Devices: link k joins
// device k % objects to device (k / objects + k + 1) % objects.
struct LinkRepo {
    std::unique_ptr<Repo> repo;
    int64_t objects = 0;
    int64_t links = 0;
};

LinkRepo &Links(int64_t links) {
    static std::map<int64_t, LinkRepo> made;
    LinkRepo &r = made[links];
    if (r.repo) return r;
    r.repo = std::make_unique<Repo>("links-" + std::to_string(links));
    r.links = links;
    r.objects = links / 10;
    ZELRV_Repository *repository = r.repo->repository();
    ZELRV_Repository_BeginBatch(repository);
    for (int64_t n = 0; n < r.objects; ++n) MakeDevice(repository, n);
    for (int64_t k = 0; k < links; ++k) {
        const ZELEx_UUID uuid = NumberedUuid(k, 2);
        const ZELEx_UUID source = NumberedUuid(k % r.objects, 1);
        const ZELEx_UUID dest = NumberedUuid((k / r.objects + k + 1) % r.objects, 1);
        ZELRV_PropertyList *list = nullptr;
        ZELRV_PropertyList_Allocate(&list, 5);
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
        ZELRV_PropertyList_Add(list, "source_class", 0, 6, "Device", 0);
        ZELRV_PropertyList_Add(list, "source_uuid", ZELRV_TYPE_UUID, 16, source.bytes, 0);
        ZELRV_PropertyList_Add(list, "dest_class", 0, 6, "Device", 0);
        ZELRV_PropertyList_Add(list, "dest_uuid", ZELRV_TYPE_UUID, 16, dest.bytes, 0);
        if (ZELRV_Object_Create(repository, "Link", list) != 0) std::abort();
        ZELRV_PropertyList_Free(&list);
    }
    if (ZELRV_Repository_EndBatch(repository, 1) != 0) std::abort();
    return r;
}

void BM_IfLinkIsValid(benchmark::State &state) {
    LinkRepo &r = Links(state.range(0));
    int64_t k = 0;
    for (auto _ : state) {
        const ZELEx_UUID uuid = NumberedUuid((k += 7919) % r.links, 2);
        if (ZELEx_IfLinkIsValid(r.repo->repository(), r.repo->repository(), uuid, "Link") != 1) {
            state.SkipWithError("link not valid");
            break;
        }
    }
}
BENCHMARK(BM_IfLinkIsValid)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_IfLinkExist(benchmark::State &state) {
    LinkRepo &r = Links(state.range(0));
    int64_t k = 0;
    for (auto _ : state) {
        k = (k + 7919) % r.links;
        const std::string source = ObjectName(k % r.objects);
        const std::string dest = ObjectName((k / r.objects + k + 1) % r.objects);
        if (ZELEx_IfLinkExist(r.repo->repository(), source.c_str(), dest.c_str(), "Device", "Device") != 1) {
            state.SkipWithError("link not found");
            break;
        }
    }
}
BENCHMARK(BM_IfLinkExist)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
