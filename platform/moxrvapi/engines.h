// engines.h - the engines behind Database (database.h): how each one opens
// and creates a repository.  Only database.cpp chooses among them.
#ifndef MOXRVAPI_ENGINES_H
#define MOXRVAPI_ENGINES_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "database.h"

namespace moxrv {

// SQLite: a repository is one file (sqlite.cpp).
int32_t OpenSqlite(const std::string &path, std::unique_ptr<Database> &out, std::string &error, int &native);
int32_t CreateSqlite(const std::string &path, std::unique_ptr<Database> &out, std::string &error, bool *existed);

}  // namespace moxrv

#endif  // MOXRVAPI_ENGINES_H
