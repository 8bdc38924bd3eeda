// faults.cpp - fault injection and call counting for tests.
#include "faults.h"

#include <array>
#include <cstring>
#include <mutex>

#include "moxrvapi.h"

namespace moxrv {

// Set by every test entry point below and never cleared here; until then Injected skips FaultHit,
// so no calls are counted.
std::atomic<bool> g_test_mode{false};

namespace {

struct FunctionInfo {
    const char *name;
    bool injectable;
};

// F: a fault can be injected; C: the call is only counted.
constexpr bool F = true;
constexpr bool C = false;
// One entry per MOXRV_EXPORT in exports.def, in the order of Fn, so an Fn value indexes its name
// and kind; the static_assert checks that the counts agree.
constexpr FunctionInfo kFunctions[] = {
#define MOXRV_EXPORT(kind, name, parameters, arguments, out) {"ZELRV_" #name, kind},
#include "exports.def"
#undef MOXRV_EXPORT
};

constexpr size_t kCount = static_cast<size_t>(Fn::kCount);
static_assert(sizeof kFunctions / sizeof kFunctions[0] == kCount);

// For each function: calls made, calls still to fail, and the code they fail with, all guarded by
// the one mutex.
struct State {
    std::mutex mutex;
    std::array<int32_t, kCount> calls{};
    std::array<int32_t, kCount> pending{};
    std::array<int32_t, kCount> codes{};
};

State &state() {
    static State s;
    return s;
}

// Matches the full exported name, "ZELRV_" prefix included; -1 for null or unknown.
int Lookup(const char *function) {
    if (function == nullptr) return -1;
    for (size_t i = 0; i < kCount; ++i)
        if (std::strcmp(kFunctions[i].name, function) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Example: after InjectFault(name, 2, 29) the next two calls return 29 and the third goes through;
// every call is counted either way.
bool FaultHit(Fn fn, int32_t *code) {
    State &s = state();
    size_t i = static_cast<size_t>(fn);
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls[i];
    if (s.pending[i] <= 0) return false;
    --s.pending[i];
    *code = s.codes[i];
    return true;
}

// Replaces any pending count for the function; a count of 0 cancels it.
int32_t InjectFault(const char *function, int32_t count, int32_t code) {
    g_test_mode.store(true, std::memory_order_relaxed);
    int i = Lookup(function);
    if (i < 0 || count < 0 || !kFunctions[i].injectable) return ZELRV_RC_INVALID_VALUE;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pending[static_cast<size_t>(i)] = count;
    s.codes[static_cast<size_t>(i)] = code;
    return ZELRV_RC_OK;
}

// Test mode stays on after clearing.
void ClearFaults() {
    g_test_mode.store(true, std::memory_order_relaxed);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.fill(0);
    s.pending.fill(0);
    s.codes.fill(0);
}

int32_t CallCount(const char *function) {
    g_test_mode.store(true, std::memory_order_relaxed);
    int i = Lookup(function);
    if (i < 0) return -1;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls[static_cast<size_t>(i)];
}

}  // namespace moxrv
