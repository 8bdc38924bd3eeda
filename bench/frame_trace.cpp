// frame_trace.cpp - the cost of the trace: a traced operation (a value
// rendered as text, which writes a start and an end line) and a bare trace
// message, with tracing off and on.
//
// With tracing off each trace call is one test of the trace stream; with
// tracing on every line is formatted, written and flushed.  "on" writes to
// /dev/null (formatting and one write per line) and, in the file variant, to
// a real file in $TMPDIR.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/frame.h"
#include "zelex.h"

namespace {

enum TraceMode { kOff = 0, kDevNull = 1, kFile = 2 };

// Points the frame's trace stream at the mode's destination for the
// lifetime of the object.
class TraceTo {
public:
    explicit TraceTo(int mode) : saved_(zelex::g_trace_file) {
        if (mode == kDevNull) file_ = std::fopen("/dev/null", "a");
        if (mode == kFile) file_ = std::tmpfile();
        zelex::g_trace_file = file_;
    }
    ~TraceTo() {
        zelex::g_trace_file = saved_;
        if (file_) std::fclose(file_);
    }
    TraceTo(const TraceTo &) = delete;
    TraceTo &operator=(const TraceTo &) = delete;

private:
    std::FILE *saved_;
    std::FILE *file_ = nullptr;
};

const char *ModeName(int mode) { return mode == kOff ? "off" : mode == kDevNull ? "on:/dev/null" : "on:file"; }

void BM_TracedOperation(benchmark::State &state) {
    const int mode = static_cast<int>(state.range(0));
    ZELData value{};
    if (ZELEx_StringToZELData("-123456", &value, ZELRV_TYPE_LONG, 4) != 0) {
        state.SkipWithError("cannot make the value");
        return;
    }
    TraceTo trace(mode);
    char text[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZELEx_ZELDataToString(&value, ZELRV_TYPE_LONG, 4, text, 63));
    }
    state.SetLabel(ModeName(mode));
}
BENCHMARK(BM_TracedOperation)->Arg(kOff)->Arg(kDevNull);
BENCHMARK(BM_TracedOperation)->Arg(kFile)->Iterations(200000);

void BM_TraceMessage(benchmark::State &state) {
    const int mode = static_cast<int>(state.range(0));
    TraceTo trace(mode);
    zelex::SetOperationName("BM_TraceMessage");
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            zelex::TraceMessage("Object name:<%s> Class name:<%s> rc = %d", "object", "Class", ++n));
    }
    state.SetLabel(ModeName(mode));
}
BENCHMARK(BM_TraceMessage)->Arg(kOff)->Arg(kDevNull);
BENCHMARK(BM_TraceMessage)->Arg(kFile)->Iterations(200000);

}  // namespace

BENCHMARK_MAIN();
