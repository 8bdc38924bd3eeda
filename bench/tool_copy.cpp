// tool_copy.cpp - "zelex copy -r" of a tree of 10,000 objects with their
// inclusions into an empty repository (target: under 5 s), wall clock of
// the whole command, the program's start included.  The source tree: one
// Subnet including 100 Routers, each including 99 Interfaces (10,001
// objects, 10,000 inclusions), made once through the store in one batch.
// Each run copies into a fresh repository made from the sample schema (not
// timed).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "zelex.h"

namespace {

// Built once on the first call; the process id in the name keeps separate runs of this benchmark
// from sharing a folder.
const std::filesystem::path &Folder() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zelex-bench-tool-copy-" + std::to_string(::getpid()));
    return dir;
}

std::string Schema() { return std::string(ZELEX_SOURCE_DIR) + "/schemas/network.schema"; }

// Deletes any earlier file at `path`, then runs the tool's init with the sample schema and aborts
// on a nonzero exit status.
void MakeRepository(const std::string &path) {
    std::filesystem::remove(path);
    const std::string command =
        std::string(ZELEX_TOOL_PATH) + " init " + path + " --schema " + Schema() + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
}

// Copies the 8 bytes of `n` into bytes 0 to 7 in host byte order, leaves bytes 8 to 14 zero and
// sets byte 15 to `kind`. Objects use kind 1 and inclusions use kind 2, so object 5 and inclusion
// 5 get different ids.
ZELEx_UUID Numbered(int64_t n, unsigned char kind) {
    ZELEx_UUID uuid{};
    std::memcpy(uuid.bytes, &n, sizeof n);
    uuid.bytes[15] = kind;
    return uuid;
}

void MakeObject(ZELRV_Repository *repository, const char *cls, int64_t n, const std::string &name) {
    const ZELEx_UUID uuid = Numbered(n, 1);
    const int32_t one = 1;
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 4);
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
    ZELRV_PropertyList_Add(list, "name", 0, static_cast<int32_t>(name.size()), name.c_str(), 0);
    if (std::strcmp(cls, "Interface") == 0) {
        ZELRV_PropertyList_Add(list, "if_index", ZELRV_TYPE_LONG, 4, &one, 0);
    } else {
        ZELRV_PropertyList_Add(list, std::strcmp(cls, "Subnet") == 0 ? "network" : "ip_address", 0, 8, "10.0.0.0", 0);
    }
    if (ZELRV_Object_Create(repository, cls, list) != 0) std::abort();
    ZELRV_PropertyList_Free(&list);
}

// The parent and child ids are rebuilt with kind 1 from their numbers, so they match the uuids
// MakeObject gave those objects.
void Include(ZELRV_Repository *repository, int64_t k, const char *parent_class, int64_t parent, const char *child_class,
             int64_t child) {
    const ZELEx_UUID uuid = Numbered(k, 2), p = Numbered(parent, 1), c = Numbered(child, 1);
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 5);
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
    ZELRV_PropertyList_Add(list, "parent_class", 0, static_cast<int32_t>(std::strlen(parent_class)), parent_class, 0);
    ZELRV_PropertyList_Add(list, "parent_uuid", ZELRV_TYPE_UUID, 16, p.bytes, 0);
    ZELRV_PropertyList_Add(list, "child_class", 0, static_cast<int32_t>(std::strlen(child_class)), child_class, 0);
    ZELRV_PropertyList_Add(list, "child_uuid", ZELRV_TYPE_UUID, 16, c.bytes, 0);
    if (ZELRV_Object_Create(repository, "Inclusion", list) != 0) std::abort();
    ZELRV_PropertyList_Free(&list);
}

void BM_CopyTree(benchmark::State &state) {
    std::filesystem::create_directories(Folder());
    const std::string source = (Folder() / "source.zrep").string();
    const std::string dest = (Folder() / "dest.zrep").string();
    MakeRepository(source);
    ZELRV_Repository *repository = nullptr;
    ZELRV_Kernel *kernel = nullptr;
    if (ZELEx_StartUp(source.c_str(), "bench", &repository, &kernel, "", "") != 0) std::abort();
    // With 100 Routers of 99 Interfaces each, `n` ends at 1 + 100 + 9,900 = 10,001 objects and `k`
    // ends at 100 + 9,900 = 10,000 inclusions.
    const int64_t routers = 100, ports = 99;
    ZELRV_Repository_BeginBatch(repository);
    int64_t n = 0, k = 0;
    // The Subnet takes number 0, which is why the Router inclusions below name parent 0.
    MakeObject(repository, "Subnet", n++, "net");
    for (int64_t r = 0; r < routers; ++r) {
        const int64_t router = n++;
        MakeObject(repository, "Router", router, "router-" + std::to_string(r));
        Include(repository, k++, "Subnet", 0, "Router", router);
        for (int64_t p = 0; p < ports; ++p) {
            const int64_t port = n++;
            MakeObject(repository, "Interface", port, "eth" + std::to_string(p));
            Include(repository, k++, "Router", router, "Interface", port);
        }
    }
    // The whole tree is written in one batch, and the run aborts if that batch does not end
    // cleanly.
    if (ZELRV_Repository_EndBatch(repository, 1) != 0) std::abort();
    ZELEx_ShutDown(repository, kernel);

    const std::string command =
        std::string(ZELEX_TOOL_PATH) + " copy Subnet net -r --to " + dest + " --repo " + source + " >/dev/null";
    // Remaking the empty destination is paused, so only the copy command is timed.
    for (auto _ : state) {
        state.PauseTiming();
        MakeRepository(dest);
        state.ResumeTiming();
        // A failed copy marks the benchmark as errored and stops the remaining iterations.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.counters["objects"] = static_cast<double>(n);
    state.counters["inclusions"] = static_cast<double>(k);
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}
// The work runs in a child process, so the benchmark measures wall time rather than this process's
// CPU time.
BENCHMARK(BM_CopyTree)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
