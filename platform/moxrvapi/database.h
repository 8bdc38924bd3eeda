// database.h - the one seam between the store and its SQL engine.
//
// Everything the store asks of SQLite goes through Database and Statement:
// opening a file, preparing (and caching) statements, binding values,
// stepping, reading columns, transactions and the translation of native
// errors into return codes.  The SQL text the rest of the store writes is
// plain (quoted identifiers, "?" parameters), so a server backend can be
// added behind this interface.
#ifndef MOXRVAPI_DATABASE_H
#define MOXRVAPI_DATABASE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace moxrv {

// Result of Statement::Step.
enum class StepResult { Row, Done, Error };

// A prepared statement borrowed from the connection's cache for one use.
// The destructor resets it and clears its bindings, so a cached statement
// is always ready for the next user.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt *stmt) : stmt_(stmt) {}
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    ~Statement();

    explicit operator bool() const { return stmt_ != nullptr; }

    // Parameters are 1-based.  Bound texts and blobs must stay alive until
    // the statement is reset (they are not copied).
    void BindNull(int index);
    void BindInt(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, const char *text, int length);
    void BindBlob(int index, const void *data, int length);

    // Steps once; on Error the native code is kept (see Database::Fail).
    StepResult Step();
    int NativeCode() const { return last_rc_; }

    // Columns are 0-based.
    bool IsNull(int column) const;
    int64_t Int(int column) const;
    double Double(int column) const;
    const char *Text(int column) const;  // never null ("" for NULL)
    const void *Blob(int column) const;
    int Bytes(int column) const;

private:
    sqlite3_stmt *stmt_ = nullptr;
    int last_rc_ = 0;
};

// One connection to one database file.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the existing file `path` (never creates it).  Returns 0, 7 when
    // it is missing or cannot be opened as a database, 18 out of memory.
    static int32_t Open(const std::string &path, std::unique_ptr<Database> &out, std::string &error, int &native);

    // Reads the file's first page (opening the WAL side files beside it).
    // Returns 0; 7 when it is not a database or corrupt; 54 when the
    // engine may not use the file's folder (a read-only folder, where the
    // side files cannot be made) or the system fails; 29 busy; 18.
    int32_t CheckReadable();

    // A statement for `sql` from the connection's cache (prepared on first
    // use).  On failure returns an empty Statement and *rc holds the code.
    Statement Prepare(std::string_view sql, int32_t *rc);

    // As Prepare for the statement cached under `key`, a short name the
    // caller gives a statement it builds from parts (it must not begin
    // with a letter, so it never meets an SQL text): the SQL text is made
    // by `make_sql()` only when the statement is not cached yet.
    template <class MakeSql>
    Statement PrepareKeyed(std::string_view key, MakeSql &&make_sql, int32_t *rc) {
        auto it = cache_.find(key);
        if (it != cache_.end()) {
            *rc = 0;
            return Statement(it->second);
        }
        return PrepareNew(std::string(key), make_sql(), rc);
    }

    // Steps `s` through all its rows, calling `row()` at each.  Returns 0
    // at the end, or the code of a failed step (kept as the last error).
    template <class F>
    int32_t EachRow(Statement &s, F &&row) {
        for (;;) {
            StepResult r = s.Step();
            if (r == StepResult::Done) return 0;
            if (r == StepResult::Error) return Fail(s.NativeCode());
            row();
        }
    }

    // Runs SQL text without results or parameters (not cached).  Returns 0
    // or the mapped code.
    int32_t Exec(const char *sql);

    // Write transaction: BEGIN IMMEDIATE (waits for the write lock up to the
    // busy timeout).  Commit returns 0 or the mapped code; after a failed
    // commit the transaction is rolled back when SQLite left it open.
    // Inside a batch each of them works on a savepoint of the batch's
    // transaction instead, so that a failed change undoes itself only.
    int32_t Begin();
    int32_t Commit();
    void Rollback();
    bool InTransaction() const;

    // A batch: one write transaction (BEGIN IMMEDIATE) around many changes,
    // committed or rolled back as a whole by EndBatch.  Changes made
    // meanwhile pay no commit of their own.  BeginBatch returns 0, 61 when
    // a batch is already open, or the code of the BEGIN; EndBatch returns 0,
    // 55 when no batch is open, 44 when the transaction was lost meanwhile
    // (the engine rolled it back after an error), or the commit's code.
    int32_t BeginBatch();
    int32_t EndBatch(bool commit);

    // The engine's own check of the file: its structure, its indexes and,
    // where the tables declare any, its foreign keys.  Appends one line to
    // *problems for each problem found (none for a sound file).  Returns 0
    // when the check ran, or the mapped code.
    int32_t CheckIntegrity(std::vector<std::string> *problems);

    // Records the connection's current error as the last native error and
    // returns its return code.  `unknown_outcome` is set when a change may
    // already be durable (an I/O failure during commit): such a failure is
    // never reported as 29.
    int32_t Fail(int native_rc, bool unknown_outcome = false);

    // Keeps `text`/`native` as the last error (for errors found outside the
    // engine, e.g. a file that is not a repository).
    void SetError(std::string text, int native);

    const std::string &LastErrorText() const { return last_error_; }
    int LastErrorCode() const { return last_native_; }

    // A number that changes whenever the file changes, by this connection
    // or any other (SQLite's data version of the main database).
    uint32_t DataVersion() const;

    int Changes() const;
    bool ReadOnly() const;

private:
    Database() = default;
    // Prepares `sql` and caches it under `key`.
    Statement PrepareNew(std::string key, const std::string &sql, int32_t *rc);
    sqlite3 *db_ = nullptr;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, sqlite3_stmt *, Hash, std::equal_to<>> cache_;
    std::string last_error_;
    int last_native_ = 0;
    bool batch_ = false;
};

// Maps a native result code to a return code (29 for busy/locked and other
// transient failures unless the outcome is unknown).
int32_t MapNativeError(int native_rc, bool unknown_outcome);

// The busy timeout of every connection, in milliseconds.
constexpr int kBusyTimeoutMs = 2000;

// Quotes an identifier that has already been validated (letters, digits,
// '_'): "name".
std::string QuoteIdentifier(std::string_view name);

}  // namespace moxrv

#endif  // MOXRVAPI_DATABASE_H
