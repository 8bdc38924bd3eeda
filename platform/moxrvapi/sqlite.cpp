// sqlite.cpp - the SQLite engine of the store: a repository is one file.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engines.h"
#include "moxrvapi.h"

namespace moxrv {

namespace {

// Maps a native result code to a return code (29 for busy/locked and other
// transient failures unless the outcome is unknown).
int32_t MapSqliteError(int native_rc, bool unknown_outcome) {
    // Extended result codes keep the primary code in the low byte, so masking groups them:
    // SQLITE_IOERR_WRITE (778) & 0xff is 10, SQLITE_IOERR.
    switch (native_rc & 0xff) {
    case SQLITE_OK: return ZELRV_RC_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_SCHEMA:
    // With unknown_outcome the caller cannot tell whether the change landed, so a lock or retry
    // condition is reported as a system error instead of the retryable code.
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

// Owns one prepared statement and finalizes it on destruction; every accessor reads the current
// row, so it is only meaningful after Step returned Row.
class SqliteStatement final : public StatementImpl {
public:
    explicit SqliteStatement(sqlite3_stmt *stmt) : stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    // Reset rewinds the statement and clear_bindings sets every parameter back to NULL, so a
    // reused statement carries no value from its previous use.
    void Reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    void BindNull(int index) override { sqlite3_bind_null(stmt_, index); }
    void BindInt(int index, int64_t value) override { sqlite3_bind_int64(stmt_, index, value); }
    void BindDouble(int index, double value) override { sqlite3_bind_double(stmt_, index, value); }
    void BindText(int index, const char *text, int length) override {
        // SQLITE_STATIC makes SQLite use the caller's buffer without copying, so text must stay
        // valid until the statement is stepped. A null pointer binds empty text rather than NULL,
        // and a negative length reads up to the terminator.
        sqlite3_bind_text(stmt_, index, text != nullptr ? text : "", length, SQLITE_STATIC);
    }
    void BindBlob(int index, const void *data, int length) override {
        static const unsigned char empty = 0;
        // A null pointer given to sqlite3_bind_blob binds NULL, so a null or empty input points at
        // a static byte instead, giving a zero-length blob that still counts as a value.
        sqlite3_bind_blob(stmt_, index, data != nullptr ? data : &empty, length, SQLITE_STATIC);
    }
    StepResult Step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return StepResult::Row;
        if (rc == SQLITE_DONE) return StepResult::Done;
        // Only failures are recorded, so NativeCode keeps the last error across later successful
        // steps and is 0 before any error.
        last_rc_ = rc;
        return StepResult::Error;
    }
    int NativeCode() const override { return last_rc_; }
    bool IsNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double Double(int column) const override { return sqlite3_column_double(stmt_, column); }
    const char *Text(int column) const override {
        const unsigned char *t = sqlite3_column_text(stmt_, column);
        // sqlite3_column_text returns null for a NULL column; callers get an empty string instead.
        return t != nullptr ? reinterpret_cast<const char *>(t) : "";
    }
    // May be null for a NULL or zero-length blob; callers pair it with Bytes and treat n <= 0 as
    // empty.
    const void *Blob(int column) const override { return sqlite3_column_blob(stmt_, column); }
    int Bytes(int column) const override { return sqlite3_column_bytes(stmt_, column); }

private:
    sqlite3_stmt *stmt_;
    int last_rc_ = 0;
};

// One connection to one repository file, with the base class's statement cache cleared before the
// handle is closed; db_ is null until OpenFile succeeds and again after Discard.
class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(std::string path) : path_(std::move(path)) {}
    ~SqliteDatabase() override {
        cache_.clear();  // finalizes every statement before the close
        if (db_ != nullptr) sqlite3_close_v2(db_);
    }

    // Opens the file (never creates it).  Returns 0, 7, 18.
    int32_t OpenFile(std::string &error, int &native) {
        // Without SQLITE_OPEN_CREATE a missing file fails with CANTOPEN, reported as an invalid
        // repository; NOMUTEX drops SQLite's per-connection locking, so the connection must not be
        // used by two threads at once.
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 usually leaves a handle even on failure, whose message is more
            // specific; that handle is closed by the destructor.
            error = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            native = rc;
            return rc == SQLITE_NOMEM ? ZELRV_RC_NO_MEMORY : ZELRV_RC_INVALID_REPOSITORY;
        }
        // Extended codes let Fail record, for example, SQLITE_READONLY_DIRECTORY rather than plain
        // SQLITE_READONLY; every mapping masks with 0xff.
        sqlite3_extended_result_codes(db_, 1);
        // A locked file is retried for up to kBusyTimeoutMs before a statement fails with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // A double-quoted name that names no column must be an error, not
        // the text of the name: otherwise a damaged table (a column renamed
        // or dropped) reads as the column's name, and a criterion on it
        // matches every object.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        return ZELRV_RC_OK;
    }

    // Closes the connection, then deletes the database file and its WAL, shared-memory and journal
    // companions; unlink errors, such as a companion that was never made, are ignored. The cache
    // is cleared first because close_v2 with unfinalized statements only defers the close.
    void Discard() override {
        cache_.clear();
        if (db_ != nullptr) sqlite3_close_v2(db_);
        db_ = nullptr;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path_ + suffix).c_str());
    }

    int32_t CheckReadable() override {
        // Reading the schema forces SQLite to read the header, so a non-database, damaged or
        // unreadable file fails here rather than at the first real query.
        int native = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if (native == SQLITE_OK) return ZELRV_RC_OK;
        int32_t rc = Fail(native);
        // Fail runs first so the message and native code are recorded whatever is returned.
        switch (native & 0xff) {
        case SQLITE_READONLY:  // e.g. SQLITE_READONLY_DIRECTORY: no -wal/-shm can be made
        case SQLITE_PERM: return ZELRV_RC_SYSTEM_ERROR;
        // Any refusal that is not read-only or permission means the file cannot serve as a
        // repository.
        default: return rc == ZELRV_RC_OPERATION_FAILED ? ZELRV_RC_INVALID_REPOSITORY : rc;
        }
    }

    int32_t Tune() override {
        // Commits survive a crash of the process (not necessarily a power
        // loss) without a sync per commit; reads go through a memory map
        // and a 16 MiB page cache.
        return Exec("PRAGMA synchronous=NORMAL; PRAGMA mmap_size=268435456; PRAGMA cache_size=-16384");
    }

    // std::to_string yields only a decimal number; 0 turns memory mapping off.
    int32_t SetMemoryMap(int64_t bytes) override { return Exec(("PRAGMA mmap_size=" + std::to_string(bytes)).c_str()); }

    int32_t Exec(const char *sql) override {
        int native = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        return native == SQLITE_OK ? ZELRV_RC_OK : Fail(native);
    }

    // Autocommit off means an explicit BEGIN is still open on this connection.
    bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

    // Appends to *problems, which must not be null, and stops at the first database error; an
    // empty list with 0 means both checks passed.
    int32_t CheckIntegrity(std::vector<std::string> *problems) override {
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
        // Rows: table, rowid, referenced table, constraint number.  No row
        // when no table declares a foreign key.
        Statement s = Prepare("PRAGMA foreign_key_check", &rc);
        if (!s) return rc;
        return EachRow(s, [&] {
            problems->push_back(std::string("foreign key ") + s.Text(3) + " of table " + s.Text(0) + " row " +
                                s.Text(1) + ": no row in " + s.Text(2));
        });
    }

    // Prefers the connection's extended code; when that reads OK, the code passed in is kept.
    // last_native_ and last_error_ hold the most recent failure until the next call.
    int32_t Fail(int native_rc, bool unknown_outcome = false) override {
        last_native_ = sqlite3_extended_errcode(db_);
        if (last_native_ == SQLITE_OK) last_native_ = native_rc;
        const char *msg = sqlite3_errmsg(db_);
        last_error_ = msg != nullptr ? msg : sqlite3_errstr(native_rc);
        return MapSqliteError(native_rc, unknown_outcome);
    }

    // SQLITE_FCNTL_DATA_VERSION changes whenever any connection changes the file's content. The
    // call's result is ignored, so a failure gives 0; a value is always returned.
    std::optional<uint32_t> DataVersion() const override {
        unsigned int version = 0;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
        return version;
    }

    // Rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
    int Changes() const override { return sqlite3_changes(db_); }
    // sqlite3_db_readonly returns -1 for an unknown schema name; only 1 counts as read-only.
    bool ReadOnly() const override { return sqlite3_db_readonly(db_, "main") == 1; }

    const char *ColumnTypeName(ColumnKind kind) const override {
        switch (kind) {
        case ColumnKind::Text: return "TEXT";
        case ColumnKind::Integer: return "INTEGER";
        case ColumnKind::Real: return "REAL";
        default: return "BLOB";
        }
    }

    std::string CaseFreeEquals(std::string_view column, std::string_view parameter) const override {
        // Both arguments are pasted unquoted, so they must already be SQL fragments; NOCASE folds
        // ASCII letters only.
        return std::string(column) + " = " + std::string(parameter) + " COLLATE NOCASE";
    }

    // The property tables are WITHOUT ROWID keyed on (class_id, seq), so a class's entries are
    // stored in seq order; class_subclasses lists a class's subclasses by name.
    const char *CatalogueDdl() const override {
        return "CREATE TABLE repository_info(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
               "CREATE TABLE class(id INTEGER PRIMARY KEY, name TEXT NOT NULL, super_id INTEGER,"
               " flags INTEGER NOT NULL DEFAULT 0);"
               "CREATE UNIQUE INDEX class_name ON class(name COLLATE NOCASE);"
               "CREATE INDEX class_subclasses ON class(super_id, name);"
               "CREATE TABLE class_property(class_id INTEGER NOT NULL, seq INTEGER NOT NULL, name TEXT NOT NULL,"
               " type INTEGER NOT NULL, length INTEGER NOT NULL, value, PRIMARY KEY(class_id, seq)) WITHOUT ROWID;"
               "CREATE TABLE instance_property(class_id INTEGER NOT NULL, seq INTEGER NOT NULL, name TEXT NOT NULL,"
               " type INTEGER NOT NULL, length INTEGER NOT NULL, default_value, required INTEGER NOT NULL DEFAULT 0,"
               " PRIMARY KEY(class_id, seq)) WITHOUT ROWID;";
    }

    // SQLite's own rowid keeps the creation order.
    std::string ObjectTableDdl(const std::string &table, const std::string &columns) const override {
        // With no declared primary key each object row gets a rowid; both arguments are inserted
        // verbatim.
        return "CREATE TABLE " + table + "(" + columns + ")";
    }

    const char *ObjectColumnsSql() const override {
        return "SELECT c.name, p.name, p.type FROM class AS c, pragma_table_info('obj_' || c.name) AS p"
               " ORDER BY c.id, p.cid";
    }

    const char *BumpGenerationSql() const override {
        // Changes nothing when the 'generation' row is missing; Changes() then reads 0.
        return "UPDATE repository_info SET value = value + 1 WHERE key = 'generation'";
    }

    // Matches the index name exactly; *exists is left unchanged on error.
    int32_t HasIndex(const char *name, bool *exists) override {
        int32_t rc = ZELRV_RC_OK;
        Statement s = Prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?1", &rc);
        if (!s) return rc;
        s.BindText(1, name, -1);
        // count(*) always returns one row, so a non-error step has put the count in column 0.
        if (s.Step() == StepResult::Error) return Fail(s.NativeCode());
        *exists = s.Int(0) > 0;
        return ZELRV_RC_OK;
    }

protected:
    std::unique_ptr<StatementImpl> PrepareImpl(const std::string &sql, int32_t *rc) override {
        sqlite3_stmt *stmt = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused; passing
        // the size means no terminator is read.
        int native = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                        nullptr);
        if (native != SQLITE_OK) {
            *rc = Fail(native);
            if ((native & 0xff) == SQLITE_ERROR) *rc = ZELRV_RC_OPERATION_FAILED;
            return nullptr;
        }
        return std::make_unique<SqliteStatement>(stmt);
    }

    // BEGIN IMMEDIATE takes the write lock at once, so a conflict with another writer appears
    // here, after the busy timeout, rather than at a later write.
    int32_t BeginWrite() override {
        int32_t rc = ZELRV_RC_OK;
        Statement s = Prepare("BEGIN IMMEDIATE", &rc);
        if (!s) return rc;
        if (s.Step() == StepResult::Error) return Fail(s.NativeCode());
        return ZELRV_RC_OK;
    }

    int32_t CommitWrite() override {
        int32_t rc = ZELRV_RC_OK;
        {
            Statement s = Prepare("COMMIT", &rc);
            // COMMIT could not even be prepared, so the transaction is still open and is rolled
            // back.
            if (!s) {
                Rollback();
                return rc;
            }
            if (s.Step() != StepResult::Error) return ZELRV_RC_OK;
            int native = s.NativeCode();
            // Still inside the transaction: nothing was written, roll it
            // back.  Otherwise SQLite ended it; an I/O failure may have left
            // it durable.
            bool open = InTransaction();
            // Only a closed transaction with an I/O error has an unknown outcome; a busy commit
            // still inside the transaction keeps the retryable code, yet is rolled back below.
            rc = Fail(native, !open && (native & 0xff) == SQLITE_IOERR);
        }
        // Runs after the COMMIT statement's scope has ended; when SQLite already closed the
        // transaction the rollback fails harmlessly.
        Rollback();
        return rc;
    }

    // The result is ignored: a ROLLBACK with no open transaction only returns an error.
    void RollbackWrite() override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

    void SavepointRollback() override {
        // ROLLBACK TO undoes the changes since savepoint zelrv_change but keeps it; RELEASE then
        // drops it, leaving the enclosing transaction open.
        sqlite3_exec(db_, "ROLLBACK TO zelrv_change; RELEASE zelrv_change", nullptr, nullptr, nullptr);
    }

private:
    std::string path_;
    sqlite3 *db_ = nullptr;
};

}  // namespace

// out is set only on success; on failure the half-opened handle is closed as d goes out of scope.
int32_t OpenSqlite(const std::string &path, std::unique_ptr<Database> &out, std::string &error, int &native) {
    auto d = std::make_unique<SqliteDatabase>(path);
    const int32_t rc = d->OpenFile(error, native);
    if (rc != ZELRV_RC_OK) return rc;
    out = std::move(d);
    return ZELRV_RC_OK;
}

int32_t CreateSqlite(const std::string &path, std::unique_ptr<Database> &out, std::string &error, bool *existed) {
    *existed = false;
    // Two creators cannot both make the file.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // EEXIST means another creator made the file, or it already existed, so it is opened as an
        // existing repository; any other errno, such as EACCES, is a system error.
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return ZELRV_RC_SYSTEM_ERROR;
        }
        *existed = true;
        int native = 0;
        return OpenSqlite(path, out, error, native);
    }
    ::close(fd);
    // SQLite treats the empty file just made as an empty database.
    auto d = std::make_unique<SqliteDatabase>(path);
    int native = 0;
    int32_t rc = d->OpenFile(error, native);
    if (rc == ZELRV_RC_OK) {
        // WAL mode is recorded in the file itself, so it is set once here, and this write also
        // gives the file its database header.
        rc = d->Exec("PRAGMA journal_mode=WAL");
        if (rc != ZELRV_RC_OK) error = d->LastErrorText();
    }
    if (rc != ZELRV_RC_OK) {
        // The new file is deleted so a later create can make it again; every failure except no
        // memory is reported as a system error.
        d->Discard();
        return rc == ZELRV_RC_NO_MEMORY ? rc : ZELRV_RC_SYSTEM_ERROR;
    }
    out = std::move(d);
    return ZELRV_RC_OK;
}

}  // namespace moxrv
