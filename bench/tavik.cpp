// The cost of an action: PerlExec at debug level 0 against a plain call_pv
// on the same interpreter, and against spawning perl for each action; and a
// soak of a million actions with the resident memory before and after.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <EXTERN.h>
#include <perl.h>

extern char **environ;

namespace {

using PerlExecFn = int (*)(const char *);

struct Bench {
    std::string dir;
    void *handle = nullptr;
    PerlExecFn perl_exec = nullptr;
    PerlInterpreter *interp = nullptr;

    Bench() {
        std::string templ = (std::filesystem::temp_directory_path() / "tavik-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        dir = templ;
        std::ofstream(dir + "/bench.pl") << "sub inc { return $_[0] + 1 }\n1;\n";
        setenv("MOXOPRPERL", (dir + "/bench.pl").c_str(), 1);
        setenv("MOXEVT_LOGDIR", dir.c_str(), 1);
        handle = dlopen(TAVIK_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!handle) std::abort();
        perl_exec = reinterpret_cast<PerlExecFn>(dlsym(handle, "PerlExec"));
        if (!perl_exec || perl_exec("inc 1") != 2) std::abort();
        // PerlExec left its interpreter bound to this thread.
        interp = static_cast<PerlInterpreter *>(PERL_GET_CONTEXT);
    }
    ~Bench() {
        dlclose(handle);
        std::filesystem::remove_all(dir);
    }
};

Bench &TheBench() {
    static Bench bench;
    return bench;
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_PerlExec(benchmark::State &state) {
    Bench &b = TheBench();
    for (auto _ : state) benchmark::DoNotOptimize(b.perl_exec("inc 1"));
}
BENCHMARK(BM_PerlExec);

// The same call made directly: the floor PerlExec is measured against.
void BM_CallPv(benchmark::State &state) {
    Bench &b = TheBench();
    PerlInterpreter *my_perl = b.interp;
    PERL_SET_CONTEXT(my_perl);
    for (auto _ : state) {
        dSP;
        ENTER;
        SAVETMPS;
        PUSHMARK(SP);
        XPUSHs(sv_2mortal(newSVpv("1", 0)));
        PUTBACK;
        call_pv("inc", G_SCALAR | G_EVAL);
        SPAGAIN;
        benchmark::DoNotOptimize(POPi);
        PUTBACK;
        FREETMPS;
        LEAVE;
    }
}
BENCHMARK(BM_CallPv);

// One action as a new perl process.
void BM_SpawnPerl(benchmark::State &state) {
    char perl[] = "perl";
    char e[] = "-e";
    char code[] = "sub inc { return $_[0] + 1 } exit(inc(1) == 2 ? 0 : 1)";
    char *argv[] = {perl, e, code, nullptr};
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "perl", nullptr, nullptr, argv, environ) != 0) std::abort();
        int status = 0;
        waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_SpawnPerl)->Unit(benchmark::kMillisecond);

// A million actions: resident memory must stay flat.
void BM_Soak(benchmark::State &state) {
    Bench &b = TheBench();
    const long before = ResidentKiB();
    for (auto _ : state)
        for (int i = 0; i < 1000000; ++i) benchmark::DoNotOptimize(b.perl_exec("inc 1"));
    const long after = ResidentKiB();
    state.counters["rss_before_KiB"] = static_cast<double>(before);
    state.counters["rss_after_KiB"] = static_cast<double>(after);
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
