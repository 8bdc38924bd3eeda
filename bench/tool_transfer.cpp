// tool_transfer.cpp - whole runs of "zelex export" and "zelex import" on a
// repository of a million objects (targets: export under 10 s, import into
// an empty repository under 30 s, the resident memory of either under
// 100 MB), and of "zelex objects CLASS --json" on 100,000 objects (under
// 1 s).  Wall clock of the whole command, the program's start included;
// peak_rss_MB is the largest resident size of the tool (getrusage of the
// finished child).
//
// The repositories are made once through the store in one batch (not
// timed): half Routers (every property of the sample schema's Router,
// seven of them given), a quarter Interfaces each included in a Router (the
// last quarter: those inclusions).  ZELEX_BENCH_OBJECTS changes the million.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "moxrvapi.h"

namespace {

const std::filesystem::path &Folder() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zelex-bench-transfer-" + std::to_string(::getpid()));
    return dir;
}

int64_t Objects() {
    const char *text = std::getenv("ZELEX_BENCH_OBJECTS");
    return text != nullptr ? std::atoll(text) : 1000000;
}

// Runs the tool with `args`, its standard output to `out` (or /dev/null);
// returns its exit status and the peak resident size in *rss_kb.
int RunTool(const std::vector<std::string> &args, long *rss_kb, const char *out = "/dev/null") {
    std::vector<std::string> words = {ZELEX_TOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    *rss_kb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakeEmpty(const std::string &path) {
    for (const char *suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    long rss = 0;
    if (RunTool({"init", path, "--schema", std::string(ZELEX_SOURCE_DIR) + "/schemas/network.schema"}, &rss) != 0)
        std::abort();
}

void Add(ZELRV_PropertyList *list, const char *name, int32_t type, const void *value, std::size_t n) {
    if (ZELRV_PropertyList_Add(list, name, type, static_cast<int32_t>(n), value, 0) != 0) std::abort();
}

// A repository of `objects` objects (see the top of the file) at `path`.
void Fill(const std::string &path, int64_t objects) {
    MakeEmpty(path);
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repo = nullptr;
    if (ZELRV_Kernel_Start("bench", &kernel, 0) != 0 ||
        ZELRV_Repository_Connect(kernel, path.c_str(), &repo, nullptr, nullptr) != 0)
        std::abort();
    const int64_t routers = objects / 2, interfaces = objects / 4;
    auto uuid = [](int64_t n, unsigned char kind) {
        std::string u(16, '\0');
        std::memcpy(u.data(), &n, sizeof n);
        u[15] = static_cast<char>(kind);
        return u;
    };
    ZELRV_Repository_BeginBatch(repo);
    for (int64_t i = 0; i < routers + 2 * interfaces; ++i) {
        if (i % 100000 == 99999) {  // batches of a bearable size
            ZELRV_Repository_EndBatch(repo, 1);
            ZELRV_Repository_BeginBatch(repo);
        }
        ZELRV_PropertyList *list = nullptr;
        ZELRV_PropertyList_Allocate(&list, 8);
        const char *cls = "Router";
        if (i < routers) {
            const std::string id = uuid(i, 1), name = "router-" + std::to_string(i), ip = "10.1.2.3";
            const int32_t as = static_cast<int32_t>(i);
            const double uptime = static_cast<double>(i) * 1.25;
            Add(list, "uuid", ZELRV_TYPE_UUID, id.data(), 16);
            Add(list, "name", ZELRV_TYPE_STRING, name.data(), name.size());
            Add(list, "ip_address", ZELRV_TYPE_STRING, ip.data(), ip.size());
            Add(list, "vendor", ZELRV_TYPE_STRING, "Acme Networks", 13);
            Add(list, "location", ZELRV_TYPE_STRING, "rack 4, row 12", 14);
            Add(list, "as_number", ZELRV_TYPE_LONG, &as, 4);
            Add(list, "uptime_seconds", ZELRV_TYPE_DOUBLE, &uptime, 8);
        } else if (i < routers + interfaces) {
            cls = "Interface";
            const int64_t k = i - routers;
            const std::string id = uuid(k, 2), name = "eth" + std::to_string(k % 48), device = uuid(k % routers, 1);
            const int32_t index = static_cast<int32_t>(k % 48);
            Add(list, "uuid", ZELRV_TYPE_UUID, id.data(), 16);
            Add(list, "name", ZELRV_TYPE_STRING, name.data(), name.size());
            Add(list, "if_index", ZELRV_TYPE_LONG, &index, 4);
            Add(list, "device_uuid", ZELRV_TYPE_UUID, device.data(), 16);
        } else {
            cls = "Inclusion";
            const int64_t k = i - routers - interfaces;
            const std::string id = uuid(k, 3), parent = uuid(k % routers, 1), child = uuid(k, 2);
            Add(list, "uuid", ZELRV_TYPE_UUID, id.data(), 16);
            Add(list, "parent_class", ZELRV_TYPE_STRING, "Router", 6);
            Add(list, "parent_uuid", ZELRV_TYPE_UUID, parent.data(), 16);
            Add(list, "child_class", ZELRV_TYPE_STRING, "Interface", 9);
            Add(list, "child_uuid", ZELRV_TYPE_UUID, child.data(), 16);
        }
        if (ZELRV_Object_Create(repo, cls, list) != 0) std::abort();
        ZELRV_PropertyList_Free(&list);
    }
    if (ZELRV_Repository_EndBatch(repo, 1) != 0) std::abort();
    ZELRV_Repository_Disconnect(&repo);
    ZELRV_Kernel_Stop(&kernel);
}

const std::string &Source() {
    static const std::string path = [] {
        std::filesystem::create_directories(Folder());
        const std::string p = (Folder() / "source.zrep").string();
        Fill(p, Objects());
        return p;
    }();
    return path;
}

std::string ExportFile() { return (Folder() / "export.jsonl").string(); }

void Report(benchmark::State &state, long rss_kb, int64_t objects) {
    state.counters["peak_rss_MB"] = static_cast<double>(rss_kb) / 1024.0;
    state.counters["objects"] = static_cast<double>(objects);
}

void BM_Export(benchmark::State &state) {
    const std::string source = Source();
    long rss = 0, peak = 0;
    for (auto _ : state) {
        if (RunTool({"export", "--repo", source, "-o", ExportFile()}, &rss) != 0) {
            state.SkipWithError("export failed");
            break;
        }
        peak = std::max(peak, rss);
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(ExportFile())) / 1e6;
    Report(state, peak, Objects());
}
BENCHMARK(BM_Export)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State &state) {
    long rss = 0, peak = 0;
    if (!std::filesystem::exists(ExportFile()) &&
        RunTool({"export", "--repo", Source(), "-o", ExportFile()}, &rss) != 0)
        std::abort();
    const std::string dest = (Folder() / "dest.zrep").string();
    for (auto _ : state) {
        state.PauseTiming();
        MakeEmpty(dest);
        state.ResumeTiming();
        if (RunTool({"import", ExportFile(), "--repo", dest}, &rss) != 0) {
            state.SkipWithError("import failed");
            break;
        }
        peak = std::max(peak, rss);
    }
    Report(state, peak, Objects());
}
BENCHMARK(BM_Import)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ObjectsJson(benchmark::State &state) {
    const std::string path = (Folder() / "hundred-thousand.zrep").string();
    Fill(path, 200000);  // 100,000 Routers
    long rss = 0, peak = 0;
    for (auto _ : state) {
        if (RunTool({"objects", "Router", "--json", "--repo", path}, &rss) != 0) {
            state.SkipWithError("objects failed");
            break;
        }
        peak = std::max(peak, rss);
    }
    Report(state, peak, 100000);
}
BENCHMARK(BM_ObjectsJson)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
