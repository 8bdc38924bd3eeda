#include "support/sql.h"

#include <sqlite3.h>

namespace zelex_test {

std::string SqlValue(const std::filesystem::path &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    std::string value;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const char *next = sql.c_str();
    while (ok && *next != '\0') {
        sqlite3_stmt *s = nullptr;
        ok = sqlite3_prepare_v2(db, next, -1, &s, &next) == SQLITE_OK;
        int rc = ok && s != nullptr ? sqlite3_step(s) : SQLITE_DONE;
        if (rc == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(s, 0);
            value = text != nullptr ? reinterpret_cast<const char *>(text) : "";
        } else if (rc != SQLITE_DONE) {
            ok = false;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return ok ? value : "(error)";
}

WriteLock::WriteLock(const std::filesystem::path &path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void WriteLock::Release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
    sqlite3_close(db_);
    db_ = nullptr;
}

}  // namespace zelex_test
