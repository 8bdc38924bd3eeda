// database.cpp - the SQLite side of the store's engine seam.
#include "database.h"

#include <sqlite3.h>

#include "moxrvapi.h"

namespace moxrv {

namespace {

// Statements kept per connection before the cache is emptied and refilled.
constexpr size_t kStatementCacheLimit = 512;

}  // namespace

// ---- Statement -------------------------------------------------------------

Statement::~Statement() {
    if (stmt_ != nullptr) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

void Statement::BindNull(int index) { sqlite3_bind_null(stmt_, index); }
void Statement::BindInt(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
void Statement::BindDouble(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
void Statement::BindText(int index, const char *text, int length) {
    sqlite3_bind_text(stmt_, index, text != nullptr ? text : "", length, SQLITE_STATIC);
}
void Statement::BindBlob(int index, const void *data, int length) {
    static const unsigned char empty = 0;
    sqlite3_bind_blob(stmt_, index, data != nullptr ? data : &empty, length, SQLITE_STATIC);
}

StepResult Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return StepResult::Row;
    if (rc == SQLITE_DONE) return StepResult::Done;
    last_rc_ = rc;
    return StepResult::Error;
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Double(int column) const { return sqlite3_column_double(stmt_, column); }
const char *Statement::Text(int column) const {
    const unsigned char *t = sqlite3_column_text(stmt_, column);
    return t != nullptr ? reinterpret_cast<const char *>(t) : "";
}
const void *Statement::Blob(int column) const { return sqlite3_column_blob(stmt_, column); }
int Statement::Bytes(int column) const { return sqlite3_column_bytes(stmt_, column); }

// ---- Errors ------------------------------------------------------------------

int32_t MapNativeError(int native_rc, bool unknown_outcome) {
    switch (native_rc & 0xff) {
    case SQLITE_OK: return ZELRV_RC_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_SCHEMA:
    case SQLITE_INTERRUPT: return unknown_outcome ? ZELRV_RC_SYSTEM_ERROR : ZELRV_RC_DATABASE;
    case SQLITE_NOMEM: return ZELRV_RC_NO_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN: return ZELRV_RC_INVALID_REPOSITORY;
    case SQLITE_IOERR:
    case SQLITE_FULL: return ZELRV_RC_SYSTEM_ERROR;
    default:  // READONLY, PERM, CONSTRAINT, ...: the change was refused
        return ZELRV_RC_OPERATION_FAILED;
    }
}

std::string QuoteIdentifier(std::string_view name) {
    std::string q;
    q.reserve(name.size() + 2);
    q += '"';
    q += name;
    q += '"';
    return q;
}

// ---- Database ----------------------------------------------------------------

Database::~Database() {
    for (auto &entry : cache_) sqlite3_finalize(entry.second);
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

int32_t Database::Open(const std::string &path, std::unique_ptr<Database> &out, std::string &error, int &native) {
    std::unique_ptr<Database> d(new Database());
    int rc = sqlite3_open_v2(path.c_str(), &d->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = d->db_ != nullptr ? sqlite3_errmsg(d->db_) : sqlite3_errstr(rc);
        native = rc;
        return rc == SQLITE_NOMEM ? ZELRV_RC_NO_MEMORY : ZELRV_RC_INVALID_REPOSITORY;
    }
    sqlite3_extended_result_codes(d->db_, 1);
    sqlite3_busy_timeout(d->db_, kBusyTimeoutMs);
    // A double-quoted name that names no column must be an error, not the
    // text of the name: otherwise a damaged table (a column renamed or
    // dropped) reads as the column's name, and a criterion on it matches
    // every object.
    sqlite3_db_config(d->db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(d->db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    out = std::move(d);
    return ZELRV_RC_OK;
}

int32_t Database::CheckReadable() {
    int native = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (native == SQLITE_OK) return ZELRV_RC_OK;
    int32_t rc = Fail(native);
    switch (native & 0xff) {
    case SQLITE_READONLY:  // e.g. SQLITE_READONLY_DIRECTORY: no -wal/-shm can be made
    case SQLITE_PERM: return ZELRV_RC_SYSTEM_ERROR;
    default: return rc == ZELRV_RC_OPERATION_FAILED ? ZELRV_RC_INVALID_REPOSITORY : rc;
    }
}

Statement Database::Prepare(std::string_view sql, int32_t *rc) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        *rc = ZELRV_RC_OK;
        return Statement(it->second);
    }
    std::string key(sql);
    return PrepareNew(key, key, rc);
}

Statement Database::PrepareNew(std::string key, const std::string &sql, int32_t *rc) {
    if (cache_.size() >= kStatementCacheLimit) {
        for (auto &entry : cache_) sqlite3_finalize(entry.second);
        cache_.clear();
    }
    sqlite3_stmt *stmt = nullptr;
    int native =
        sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (native != SQLITE_OK) {
        *rc = Fail(native);
        if ((native & 0xff) == SQLITE_ERROR) *rc = ZELRV_RC_OPERATION_FAILED;
        return Statement();
    }
    cache_.emplace(std::move(key), stmt);
    *rc = ZELRV_RC_OK;
    return Statement(stmt);
}

int32_t Database::Exec(const char *sql) {
    int native = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return native == SQLITE_OK ? ZELRV_RC_OK : Fail(native);
}

int32_t Database::CheckIntegrity(std::vector<std::string> *problems) {
    int32_t rc = ZELRV_RC_OK;
    {
        // One row "ok" for a sound file, otherwise one row a problem.
        Statement s = Prepare("PRAGMA integrity_check", &rc);
        if (!s) return rc;
        rc = EachRow(s, [&] {
            if (std::string_view(s.Text(0)) != "ok") problems->emplace_back(s.Text(0));
        });
        if (rc != ZELRV_RC_OK) return rc;
    }
    // Rows: table, rowid, referenced table, constraint number.  No row when
    // no table declares a foreign key.
    Statement s = Prepare("PRAGMA foreign_key_check", &rc);
    if (!s) return rc;
    return EachRow(s, [&] {
        problems->push_back(std::string("foreign key ") + s.Text(3) + " of table " + s.Text(0) + " row " + s.Text(1) +
                            ": no row in " + s.Text(2));
    });
}

int32_t Database::Begin() {
    int32_t rc = ZELRV_RC_OK;
    if (batch_) {
        // The batch's transaction must still be open: a savepoint outside
        // one would start (and its release commit) a transaction of its own.
        if (!InTransaction()) return ZELRV_RC_OPERATION_FAILED;
        return Exec("SAVEPOINT zelrv_change");
    }
    Statement s = Prepare("BEGIN IMMEDIATE", &rc);
    if (!s) return rc;
    if (s.Step() == StepResult::Error) return Fail(s.NativeCode());
    return ZELRV_RC_OK;
}

int32_t Database::Commit() {
    int32_t rc = ZELRV_RC_OK;
    if (batch_) {
        rc = Exec("RELEASE zelrv_change");
        if (rc != ZELRV_RC_OK) Rollback();
        return rc;
    }
    {
        Statement s = Prepare("COMMIT", &rc);
        if (!s) {
            Rollback();
            return rc;
        }
        if (s.Step() != StepResult::Error) return ZELRV_RC_OK;
        int native = s.NativeCode();
        // Still inside the transaction: nothing was written, roll it back.
        // Otherwise SQLite ended it; an I/O failure may have left it durable.
        bool open = InTransaction();
        rc = Fail(native, !open && (native & 0xff) == SQLITE_IOERR);
    }
    Rollback();
    return rc;
}

void Database::Rollback() {
    if (!InTransaction()) return;
    if (batch_) {
        // Undo this change only; the batch goes on.
        sqlite3_exec(db_, "ROLLBACK TO zelrv_change; RELEASE zelrv_change", nullptr, nullptr, nullptr);
        return;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int32_t Database::BeginBatch() {
    if (batch_) return ZELRV_RC_CONNECTION_BUSY;
    const int32_t rc = Begin();
    if (rc == ZELRV_RC_OK) batch_ = true;
    return rc;
}

int32_t Database::EndBatch(bool commit) {
    if (!batch_) return ZELRV_RC_INVALID_VALUE;
    batch_ = false;
    if (!InTransaction()) return ZELRV_RC_OPERATION_FAILED;
    if (commit) return Commit();
    Rollback();
    return ZELRV_RC_OK;
}

bool Database::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int32_t Database::Fail(int native_rc, bool unknown_outcome) {
    last_native_ = sqlite3_extended_errcode(db_);
    if (last_native_ == SQLITE_OK) last_native_ = native_rc;
    const char *msg = sqlite3_errmsg(db_);
    last_error_ = msg != nullptr ? msg : sqlite3_errstr(native_rc);
    return MapNativeError(native_rc, unknown_outcome);
}

void Database::SetError(std::string text, int native) {
    last_error_ = std::move(text);
    last_native_ = native;
}

uint32_t Database::DataVersion() const {
    unsigned int version = 0;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

int Database::Changes() const { return sqlite3_changes(db_); }

bool Database::ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

}  // namespace moxrv
