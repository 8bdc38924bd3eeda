/*
 * Reaches repository files directly through SQLite: it runs ad-hoc SQL and returns a value, builds
 * long class chains by copying catalogue rows, and holds a file's write lock. Each function opens
 * its own read-write connection and closes it before returning; WriteLock keeps its connection
 * until Release.
 */
#include "support/sql.h"

#include <sqlite3.h>

namespace zelex_test {

std::string SqlValue(const std::filesystem::path &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    std::string value;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const char *next = sql.c_str();
    // `next` walks the remaining SQL text, since sqlite3_prepare_v2 compiles one statement and
    // points at the rest.
    while (ok && *next != '\0') {
        sqlite3_stmt *s = nullptr;
        ok = sqlite3_prepare_v2(db, next, -1, &s, &next) == SQLITE_OK;
        // A null statement (only blanks or comments left) counts as done; only the first step
        // runs, so only the first row is read.
        int rc = ok && s != nullptr ? sqlite3_step(s) : SQLITE_DONE;
        if (rc == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(s, 0);
            // A later statement that returns a row overwrites this value.
            value = text != nullptr ? reinterpret_cast<const char *>(text) : "";
        } else if (rc != SQLITE_DONE) {
            ok = false;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return ok ? value : "(error)";
}

bool AddClassChain(const std::filesystem::path &path, const std::string &base, const std::string &prefix, int count) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    auto run = [&](const std::string &sql) {
        if (ok) ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // The column list of the base class's table, from its CREATE statement.
    std::string columns;
    sqlite3_stmt *s = nullptr;
    const std::string table = "obj_" + base;
    // The table name is bound as a parameter to the catalogue lookup.
    if (ok && sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &s,
                                 nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW) {
            const std::string sql = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
            // Keeps everything from the first parenthesis, e.g. "CREATE TABLE obj_Router(id
            // INTEGER, name TEXT)" gives "(id INTEGER, name TEXT)".
            columns = sql.substr(sql.find('('));
        }
    }
    sqlite3_finalize(s);
    // A missing base table fails before any change.
    ok = ok && !columns.empty();
    run("BEGIN");
    std::string super = base;
    // Starts as a subquery for the base class and becomes the numeric id of the class just
    // inserted after each round.
    std::string super_id = "(SELECT id FROM class WHERE name = '" + base + "')";
    for (int i = 1; ok && i <= count; ++i) {
        const std::string name = prefix + std::to_string(i);
        run("INSERT INTO class(name, super_id, flags) SELECT '" + name + "', " + super_id + ", 0");
        const std::string id = std::to_string(sqlite3_last_insert_rowid(db));
        // Copies the superclass's class and instance properties under the new id, rewriting only
        // super_class_name to point at the direct superclass.
        run("INSERT INTO class_property SELECT " + id + ", seq, name, type, length, CASE name WHEN " +
            "'super_class_name' THEN '" + super + "' ELSE value END FROM class_property WHERE class_id = " + super_id +
            ";" + "INSERT INTO instance_property SELECT " + id +
            ", seq, name, type, length, default_value, required FROM instance_property WHERE class_id = " + super_id +
            ";" + "CREATE TABLE \"obj_" + name + "\"" + columns + ";");
        super = name;
        super_id = id;
    }
    // Bumps the stored generation once for the whole chain.
    run("UPDATE repository_info SET value = value + 1 WHERE key = 'generation'");
    run("COMMIT");
    // After a failure, `run` skips every later statement, COMMIT included, so this rollback
    // discards the partial chain.
    if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

WriteLock::WriteLock(const std::filesystem::path &path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first write.
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void WriteLock::Release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
    // Also reached after a failed open or a second Release; closing a null handle is a no-op.
    sqlite3_close(db_);
    db_ = nullptr;
}

}  // namespace zelex_test
