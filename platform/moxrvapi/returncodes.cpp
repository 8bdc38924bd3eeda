// returncodes.cpp - the texts of the return codes (the table is
// repository/frame/return_texts.h, shared with libzelex).
#include "returncodes.h"

#include "return_texts.h"

namespace moxrv {

const char *ReturnCodeText(int32_t code) { return zelex::ReturnCodeText(code); }

}  // namespace moxrv
