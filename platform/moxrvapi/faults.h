// faults.h - fault injection and call counting for tests.
//
// Off until a test calls one of the ZELRV_Test_ functions: until then each
// export pays one relaxed atomic load.  Once on, every export counts its
// calls and returns an injected code while one is pending for it.
#ifndef MOXRVAPI_FAULTS_H
#define MOXRVAPI_FAULTS_H

#include <atomic>
#include <cstdint>

namespace moxrv {

// Every client function of exports.def, in its order.
enum class Fn : int {
#define MOXRV_EXPORT(kind, name, parameters, arguments, out) name,
#include "exports.def"
#undef MOXRV_EXPORT
    kCount
};

extern std::atomic<bool> g_test_mode;

// Counts the call and reports whether it must fail, and with which code.
bool FaultHit(Fn fn, int32_t *code);

inline bool Injected(Fn fn, int32_t *code) { return g_test_mode.load(std::memory_order_relaxed) && FaultHit(fn, code); }

int32_t InjectFault(const char *function, int32_t count, int32_t code);
void ClearFaults();
int32_t CallCount(const char *function);

}  // namespace moxrv

#endif  // MOXRVAPI_FAULTS_H
