// api.cpp - the exported ZELRV_ functions, made from the list in
// exports.def.
//
// Each export counts its call and applies a pending injected fault (only
// once a test has switched fault injection on), then runs the store's
// implementation inside the frame's Guarded: nothing thrown crosses this
// boundary; allocation failure becomes 18, anything else 3.
#include <cstddef>

#include "faults.h"
#include "guarded.h"
#include "handles.h"
#include "moxrvapi.h"
#include "returncodes.h"
#include "store.h"

namespace moxrv {
namespace {

// The handle an injected fault sets to null (none for nullptr).
inline void ClearOnFault(std::nullptr_t) {}
template <class T>
void ClearOnFault(T **handle) {
    if (handle != nullptr) *handle = nullptr;
}

// The body of every export of exports.def.
template <class Out, class Body>
int32_t Export(Fn fn, Out out, Body &&body) noexcept {
    int32_t fault = 0;
    if (Injected(fn, &fault)) {
        ClearOnFault(out);
        return fault;
    }
    return zelex::Guarded(std::forward<Body>(body));
}

}  // namespace
}  // namespace moxrv

extern "C" {

#define MOXRV_EXPORT(kind, name, parameters, arguments, out)                               \
    ZELRV_API int32_t ZELRV_##name parameters {                                            \
        return moxrv::Export(moxrv::Fn::name, out, [&] { return moxrv::name arguments; }); \
    }
#include "exports.def"
#undef MOXRV_EXPORT

ZELRV_API int32_t ZELRV_Test_InjectFault(const char *function, int32_t count, int32_t code) {
    return zelex::Guarded([&] { return moxrv::InjectFault(function, count, code); });
}

ZELRV_API void ZELRV_Test_ClearFaults(void) { moxrv::ClearFaults(); }

ZELRV_API int32_t ZELRV_Test_CallCount(const char *function) {
    return zelex::Guarded([&] { return moxrv::CallCount(function); });
}

ZELRV_API int32_t ZELRV_Test_OpenHandles(void) { return moxrv::g_open_handles.load(std::memory_order_relaxed); }

ZELRV_API const char *ZELRV_ReturnCode_Text(int32_t code) { return moxrv::ReturnCodeText(code); }

}  // extern "C"
