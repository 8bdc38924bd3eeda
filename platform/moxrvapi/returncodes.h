// returncodes.h - the texts of the return codes.
#ifndef MOXRVAPI_RETURNCODES_H
#define MOXRVAPI_RETURNCODES_H

#include <cstdint>

namespace moxrv {

// The fixed English text of `code`; codes without one give "No error
// message available for this return code".
const char *ReturnCodeText(int32_t code);

}  // namespace moxrv

#endif  // MOXRVAPI_RETURNCODES_H
