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

// PostgreSQL: a repository is a schema of a database on a server
// (postgres.cpp).
bool IsPostgresName(std::string_view name);
int32_t OpenPostgres(const std::string &name, const std::string &user, const std::string &password,
                     std::unique_ptr<Database> &out, std::string &error, int &native);
int32_t CreatePostgres(const std::string &name, std::unique_ptr<Database> &out, std::string &error, bool *existed);

}  // namespace moxrv

#endif  // MOXRVAPI_ENGINES_H
