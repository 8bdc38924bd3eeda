// store.h - the store's implementation of every client function: one
// declaration for each entry of exports.def.
//
// api.cpp exports each of these as ZELRV_<name> (counting calls, injecting
// faults and catching everything); the definitions live in the file named
// after what they work on (session.cpp, classes.cpp, properties.cpp,
// objects.cpp, criteria.cpp, data.cpp, schema.cpp, status.cpp).
#ifndef MOXRVAPI_STORE_H
#define MOXRVAPI_STORE_H

#include <cstdint>

#include "moxrvapi.h"

namespace moxrv {

#define MOXRV_EXPORT(kind, name, parameters, arguments, out) int32_t name parameters;
#include "exports.def"
#undef MOXRV_EXPORT

}  // namespace moxrv

#endif  // MOXRVAPI_STORE_H
