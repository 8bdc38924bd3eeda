// ZELEx_EnumAllSubClasses over a tree of 1,000 classes (ten children per
// class below a root, four levels), the whole subtree and the leaves only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zelex.h"

namespace {

// The root T0 counts as one of the 1,000 classes.
constexpr int kClasses = 1000;
// Class i's parent is (i - 1) / kFanOut. For example, T999 has parent 998 / 10 = T99, whose parent
// is T9, whose parent is T0. That gives levels T1..T10, T11..T110 and T111..T999 below the root.
constexpr int kFanOut = 10;

std::string ClassName(int i) { return "T" + std::to_string(i); }

// One repository for the whole run, removed at exit.
struct Tree {
    std::filesystem::path dir;
    ZELRV_Repository *repository = nullptr;
    ZELRV_Kernel *kernel = nullptr;

    Tree() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // literal.
        char pattern[] = "/tmp/bench_classes_XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        dir = pattern;
        const std::string path = (dir / "tree.db").string();
        std::string schema = "class " + ClassName(0) + " : ManagedObject\nend\n";
        for (int i = 1; i < kClasses; ++i)
            schema += "class " + ClassName(i) + " : " + ClassName((i - 1) / kFanOut) + "\nend\n";
        // The schema loader writes its message here; it is printed before aborting.
        char error[256] = "";
        if (ZELRV_Repository_Create(path.c_str()) != 0 ||
            ZELEx_StartUp(path.c_str(), "bench", &repository, &kernel, "", "") != 0 ||
            ZELRV_Schema_LoadText(repository, schema.c_str(), error, sizeof error) != 0) {
            std::fprintf(stderr, "cannot make the class tree: %s\n", error);
            std::abort();
        }
    }
    ~Tree() {
        ZELEx_ShutDown(repository, kernel);
        std::filesystem::remove_all(dir);
    }
};

// A function-local static, so the schema is built on first use, shared by both arguments, and
// destroyed at exit.
Tree &TheTree() {
    static Tree tree;
    return tree;
}

void BM_EnumAllSubClasses(benchmark::State &state) {
    Tree &tree = TheTree();
    // The benchmark argument is passed through as is: 0 for the whole subtree, 1 for leaves only.
    const auto leaves_only = static_cast<int32_t>(state.range(0));
    std::size_t names = 0;
    for (auto _ : state) {
        char *result = nullptr;
        if (ZELEx_EnumAllSubClasses(tree.repository, "T0", &result, leaves_only) != 0) state.SkipWithError("failed");
        // Only the length of the last result is kept. It feeds result_bytes, which shows the two
        // arguments returning different lists.
        names = result != nullptr ? std::string(result).size() : 0;
        ZELEx_Free(result);
    }
    // A rate counter: kClasses × iterations divided by elapsed time, so the value is classes per
    // second.
    state.counters["classes/s"] =
        benchmark::Counter(static_cast<double>(kClasses) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["result_bytes"] = static_cast<double>(names);
}
BENCHMARK(BM_EnumAllSubClasses)->ArgName("leaves_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
