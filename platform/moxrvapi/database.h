// database.h - the one seam between the store and its SQL engines.
//
// Everything the store asks of a database goes through Database and
// Statement: opening and creating a repository, preparing (and caching)
// statements, binding values, stepping, reading columns, transactions, the
// translation of native errors into return codes, and the few phrases in
// which the engines' SQL differs (column types, comparisons that ignore
// case, the catalogue's tables, the engine's own description of the object
// tables).  The rest of the store writes plain SQL: quoted identifiers,
// numbered parameters "?1", "?2", ... (an engine that numbers them
// otherwise rewrites them when it prepares a statement), RETURNING.
//
// Two engines implement it: SQLite (a repository is one file; sqlite.cpp)
// and PostgreSQL through libpq (a repository is a schema of a database on
// a server; postgres.cpp).  A repository name that is a libpq connection
// URI or conninfo text selects the server (IsServerName).
#ifndef MOXRVAPI_DATABASE_H
#define MOXRVAPI_DATABASE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace moxrv {

// Result of Statement::Step.
enum class StepResult { Row, Done, Error };

// The storage kinds of the values the store keeps in columns (each engine
// names them its own way: Database::ColumnTypeName).
enum class ColumnKind { Text, Integer, Real, Blob };

// The engine's side of one prepared statement, kept in the connection's
// cache.  Parameters are 1-based, columns 0-based.
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    // Ends the current use: the rest of the result is dropped and the
    // bindings cleared.
    virtual void Reset() = 0;
    virtual void BindNull(int index) = 0;
    virtual void BindInt(int index, int64_t value) = 0;
    virtual void BindDouble(int index, double value) = 0;
    virtual void BindText(int index, const char *text, int length) = 0;
    virtual void BindBlob(int index, const void *data, int length) = 0;
    virtual StepResult Step() = 0;
    virtual int NativeCode() const = 0;
    virtual bool IsNull(int column) const = 0;
    virtual int64_t Int(int column) const = 0;
    virtual double Double(int column) const = 0;
    virtual const char *Text(int column) const = 0;
    virtual const void *Blob(int column) const = 0;
    virtual int Bytes(int column) const = 0;
};

// A prepared statement borrowed from the connection's cache for one use.
// The destructor resets it and clears its bindings, so a cached statement
// is always ready for the next user.
class Statement {
public:
    Statement() = default;
    explicit Statement(StatementImpl *impl) : impl_(impl) {}
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept : impl_(other.impl_) { other.impl_ = nullptr; }
    ~Statement() {
        if (impl_ != nullptr) impl_->Reset();
    }

    explicit operator bool() const { return impl_ != nullptr; }

    // Parameters are 1-based.  Bound texts and blobs must stay alive until
    // the statement is reset (they are not copied).
    void BindNull(int index) { impl_->BindNull(index); }
    void BindInt(int index, int64_t value) { impl_->BindInt(index, value); }
    void BindDouble(int index, double value) { impl_->BindDouble(index, value); }
    void BindText(int index, const char *text, int length) { impl_->BindText(index, text, length); }
    void BindBlob(int index, const void *data, int length) { impl_->BindBlob(index, data, length); }

    // Steps once; on Error the native code is kept (see Database::Fail).
    StepResult Step() { return impl_->Step(); }
    int NativeCode() const { return impl_->NativeCode(); }

    // Columns are 0-based.  Texts and blobs stay valid until the next step.
    bool IsNull(int column) const { return impl_->IsNull(column); }
    int64_t Int(int column) const { return impl_->Int(column); }
    double Double(int column) const { return impl_->Double(column); }
    const char *Text(int column) const { return impl_->Text(column); }  // never null ("" for NULL)
    const void *Blob(int column) const { return impl_->Blob(column); }
    int Bytes(int column) const { return impl_->Bytes(column); }

private:
    StatementImpl *impl_ = nullptr;
};

// One connection to one repository.
class Database {
public:
    virtual ~Database() = default;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // True when `name` names a repository on a database server: a libpq
    // connection URI (postgresql://, postgres://) or a conninfo text (it
    // begins with "keyword=").  Anything else is the path of a file.
    static bool IsServerName(std::string_view name);

    // Opens the existing repository `name` (never creates it); `user` and
    // `password` are used by a server when not empty.  Returns 0, 7 when it
    // is missing or cannot be opened as a database, 29 when a server cannot
    // be reached now, 18 out of memory; *error and *native hold the
    // engine's reason.
    static int32_t Open(const std::string &name, const std::string &user, const std::string &password,
                        std::unique_ptr<Database> &out, std::string &error, int &native);

    // Makes the empty place of a new repository `name` and opens it: an
    // empty file (O_EXCL), or a schema of its own on a server.  Returns 0
    // with *existed false when made; 0 with *existed true and `out` opened
    // on what is there when the place exists already; otherwise a code
    // with *error set (54 when the file cannot be made, 29, 7, 18).
    static int32_t Create(const std::string &name, std::unique_ptr<Database> &out, std::string &error, bool *existed);

    // Removes what Create made (after a failure to fill it).  The
    // connection is unusable afterwards.
    virtual void Discard() = 0;

    // Reads the repository's first page / reaches the server.  Returns 0;
    // 7 when it is not a database or corrupt; 54 when the engine may not
    // use the file's folder (a read-only folder, where SQLite's side files
    // cannot be made) or the system fails; 29 busy; 18.
    virtual int32_t CheckReadable() = 0;

    // Per-connection settings, made once after the repository was
    // recognised.  Returns 0 or the mapped code.
    virtual int32_t Tune() = 0;

    // The most bytes of the repository the engine maps into memory at once
    // (0: none).  An engine without a map (a server) has nothing to do.
    // Returns 0 or the mapped code.
    virtual int32_t SetMemoryMap(int64_t bytes) {
        (void)bytes;
        return 0;
    }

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
            return Statement(it->second.get());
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

    // Runs SQL text without results or parameters (not cached; several
    // statements separated by ';' allowed).  Returns 0 or the mapped code.
    virtual int32_t Exec(const char *sql) = 0;

    // Write transaction (SQLite: BEGIN IMMEDIATE, which waits for the write
    // lock up to the busy timeout; a server: a serializable transaction).
    // Commit returns 0 or the mapped code; after a failed commit the
    // transaction is rolled back when the engine left it open.  Inside a
    // batch each of them works on a savepoint of the batch's transaction
    // instead, so that a failed change undoes itself only.
    int32_t Begin();
    int32_t Commit();
    void Rollback();
    virtual bool InTransaction() const = 0;

    // A batch: one write transaction around many changes, committed or
    // rolled back as a whole by EndBatch.  Changes made meanwhile pay no
    // commit of their own.  BeginBatch returns 0, 61 when a batch is
    // already open, or the code of the BEGIN; EndBatch returns 0, 55 when
    // no batch is open, 44 when the transaction was lost meanwhile (the
    // engine rolled it back after an error), or the commit's code.
    int32_t BeginBatch();
    int32_t EndBatch(bool commit);

    // The engine's own check of the repository: its structure, its indexes
    // and, where the tables declare any, its foreign keys.  Appends one
    // line to *problems for each problem found (none for a sound one).
    // Returns 0 when the check ran, or the mapped code.
    virtual int32_t CheckIntegrity(std::vector<std::string> *problems) = 0;

    // Records the connection's current error as the last native error and
    // returns its return code.  `unknown_outcome` is set when a change may
    // already be durable (an I/O failure during commit): such a failure is
    // never reported as 29.
    virtual int32_t Fail(int native_rc, bool unknown_outcome = false) = 0;

    // Keeps `text`/`native` as the last error (for errors found outside the
    // engine, e.g. a file that is not a repository).
    void SetError(std::string text, int native);

    const std::string &LastErrorText() const { return last_error_; }
    int LastErrorCode() const { return last_native_; }

    // A number that changes whenever the repository changes, by this
    // connection or any other; nullopt when the engine cannot tell (then
    // every caller must assume a change).
    virtual std::optional<uint32_t> DataVersion() const = 0;

    // Rows changed by the last UPDATE or DELETE.
    virtual int Changes() const = 0;
    // True when this connection may not write.
    virtual bool ReadOnly() const = 0;

    // ---- Where the engines' SQL differs ----

    // The column type of values of `kind` ("TEXT" / "text", ...), as the
    // engine also reports it in ObjectColumnsSql.
    virtual const char *ColumnTypeName(ColumnKind kind) const = 0;
    // A condition: the text column `column` equals the parameter
    // `parameter` regardless of (ASCII) case, answered from an index made
    // with CaseFreeIndex.
    virtual std::string CaseFreeEquals(std::string_view column, std::string_view parameter) const = 0;
    // The tables and indexes of an empty catalogue (several statements).
    virtual const char *CatalogueDdl() const = 0;
    // CREATE TABLE for the object table `table` with `columns` ("name
    // type, ..."), keeping the objects' creation order for ORDER BY rowid.
    virtual std::string ObjectTableDdl(const std::string &table, const std::string &columns) const = 0;
    // A statement whose rows are (class name, column name, column type) of
    // every object table, in class id and column order; the engine's own
    // columns (rowid) are left out.
    virtual const char *ObjectColumnsSql() const = 0;
    // The statement that raises the catalogue generation.
    virtual const char *BumpGenerationSql() const = 0;
    // Whether the index `name` exists in the repository.  Returns 0 or the
    // mapped code.
    virtual int32_t HasIndex(const char *name, bool *exists) = 0;

protected:
    Database() = default;

    // Prepares `sql` for the cache; null with *rc set on failure.
    virtual std::unique_ptr<StatementImpl> PrepareImpl(const std::string &sql, int32_t *rc) = 0;
    // Empties the statement cache (no statement may be borrowed).
    virtual void ClearCache() { cache_.clear(); }
    // The engine's own BEGIN / COMMIT / ROLLBACK of the write transaction
    // (outside batches).
    virtual int32_t BeginWrite() = 0;
    virtual int32_t CommitWrite() = 0;
    virtual void RollbackWrite() = 0;
    // The savepoint of one change inside a batch.
    virtual int32_t SavepointBegin() { return Exec("SAVEPOINT zelrv_change"); }
    virtual int32_t SavepointRelease() { return Exec("RELEASE zelrv_change"); }
    virtual void SavepointRollback() = 0;

    bool batch() const { return batch_; }

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::unique_ptr<StatementImpl>, Hash, std::equal_to<>> cache_;
    std::string last_error_;
    int last_native_ = 0;

private:
    // Prepares `sql` and caches it under `key`.
    Statement PrepareNew(std::string key, const std::string &sql, int32_t *rc);
    bool batch_ = false;
};

// The busy timeout of every connection, in milliseconds (SQLite's wait for
// the write lock; a server's lock timeout).
constexpr int kBusyTimeoutMs = 2000;

// Quotes an identifier that has already been validated (letters, digits,
// '_'): "name".
std::string QuoteIdentifier(std::string_view name);

}  // namespace moxrv

#endif  // MOXRVAPI_DATABASE_H
