// postgres.cpp - the PostgreSQL engine of the store, through libpq: a
// repository is a schema of a database on a server.
//
// The repository's name is a libpq connection URI or conninfo text; the
// store's own parameter "schema" (default "zelex") names the schema and is
// taken out before libpq sees the text.  Each connection sets its
// search_path to that schema, so the store's SQL names its tables as it
// does for SQLite.
//
// Statements are prepared on the server once per connection (named
// "z<n>") and kept in the connection's cache.  Parameters go as text (the
// server infers each one's type from its place); blobs as bytea's hex form
// "\x...", which a bytea column reads as bytes and a text column (the
// catalogue's values) keeps as text, read back through Blob().  Results
// come as text in single-row mode, so a large result streams through the
// client one row at a time and is never held whole.
#include <libpq-fe.h>
#include <poll.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engines.h"
#include "moxrvapi.h"

namespace moxrv {

namespace {

constexpr const char *kDefaultSchema = "zelex";
constexpr Oid kByteaOid = 17;
constexpr Oid kTextOid = 25;

// ---- Names ------------------------------------------------------------------------

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsUri(std::string_view name) { return StartsWith(name, "postgresql://") || StartsWith(name, "postgres://"); }

// True for a conninfo text: it begins with "keyword=" (blanks allowed
// around the '=').
bool IsConninfo(std::string_view name) {
    size_t i = 0;
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i]))) ++i;
    const size_t start = i;
    while (i < name.size() && (std::isalnum(static_cast<unsigned char>(name[i])) || name[i] == '_')) ++i;
    if (i == start) return false;
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i]))) ++i;
    return i < name.size() && name[i] == '=';
}

// A schema name as the store accepts it: letters, digits and '_', not
// beginning with a digit, at most 63 characters (quoted into SQL as is).
bool ValidSchemaName(std::string_view name) {
    if (name.empty() || name.size() > 63 || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Splits the store's parameter "schema" off a URI's query.
bool TakeSchemaFromUri(std::string &uri, std::string *schema) {
    const size_t query = uri.find('?');
    if (query == std::string::npos) return true;
    std::string kept;
    size_t at = query + 1;
    while (at <= uri.size()) {
        size_t end = uri.find('&', at);
        if (end == std::string::npos) end = uri.size();
        const std::string item = uri.substr(at, end - at);
        if (StartsWith(item, "schema=")) {
            *schema = item.substr(7);
        } else if (!item.empty()) {
            kept += (kept.empty() ? "" : "&") + item;
        }
        at = end + 1;
    }
    uri = uri.substr(0, query) + (kept.empty() ? "" : "?" + kept);
    return true;
}

// Splits the keyword "schema" off a conninfo text (keyword = value pairs,
// values bare or in single quotes with backslash escapes).  False for a
// text that cannot be read so.
bool TakeSchemaFromConninfo(std::string &text, std::string *schema) {
    size_t i = 0;
    std::string kept;
    while (true) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        const size_t pair_start = i;
        while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::string keyword = text.substr(pair_start, i - pair_start);
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '=') return false;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::string value;
        if (i < text.size() && text[i] == '\'') {
            ++i;
            while (i < text.size() && text[i] != '\'') {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i++];
            }
            if (i >= text.size()) return false;
            ++i;
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) value += text[i++];
        }
        if (keyword == "schema")
            *schema = value;
        else
            kept += (kept.empty() ? "" : " ") + text.substr(pair_start, i - pair_start);
    }
    text = kept;
    return true;
}

// ---- Errors ---------------------------------------------------------------------------

// The native code of a SQLSTATE: its five characters (0-9, A-Z) read as a
// number in base 36, so that every state has its own number.
int EncodeSqlState(std::string_view state) {
    int code = 0;
    for (char c : state.substr(0, 5)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0);
        code = code * 36 + digit;
    }
    return code;
}

// The SQLSTATE of a native code made by EncodeSqlState.
std::string DecodeSqlState(int code) {
    std::string state(5, '0');
    for (int i = 4; i >= 0; --i, code /= 36) {
        const int digit = code % 36;
        state[static_cast<size_t>(i)] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    }
    return state;
}

// The state given to a connection that broke without the server saying why.
constexpr const char *kConnectionFailure = "08006";

// Maps a SQLSTATE to a return code.  Transient failures (serialization
// failure, deadlock, lock timeout, cancelled statement, a connection ended
// by the server or lost) give 29 when the change is known not to have been
// applied, 54 when its outcome is unknown.
int32_t MapSqlState(std::string_view state, bool unknown_outcome) {
    auto transient = [&] { return unknown_outcome ? ZELRV_RC_SYSTEM_ERROR : ZELRV_RC_DATABASE; };
    if (state.empty()) return ZELRV_RC_OK;
    if (state == "40001" || state == "40P01" || state == "55P03" || state == "57014") return transient();
    if (StartsWith(state, "08") || StartsWith(state, "57P")) return transient();
    if (unknown_outcome) return ZELRV_RC_SYSTEM_ERROR;
    if (state == "53200") return ZELRV_RC_NO_MEMORY;
    if (state == "53100" || StartsWith(state, "58")) return ZELRV_RC_SYSTEM_ERROR;  // disk full, I/O
    if (StartsWith(state, "53")) return ZELRV_RC_DATABASE;                          // too many connections, ...
    if (state == "XX001" || state == "XX002") return ZELRV_RC_INVALID_REPOSITORY;   // corrupt data or index
    return ZELRV_RC_OPERATION_FAILED;  // refused: constraint, read-only, no such table, ...
}

// Notices (e.g. "schema ... does not exist, skipping") are not errors;
// but a FATAL error that arrives while the connection is idle is the server
// saying why it ends the connection (a shutdown, an administrator): the
// connection is lost even before the end of the stream arrives.
void NoteNotice(void *ended, const PGresult *r) {
    const char *severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity != nullptr && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
        *static_cast<bool *>(ended) = true;
}

// ---- Statements ---------------------------------------------------------------------------

// Rewrites the store's parameters "?N" (and bare "?", numbered in order)
// into "$N", outside quoted texts and names; *used[n - 1] tells whether $n
// occurs, up to the highest number.
std::string NumberParameters(std::string_view sql, std::vector<bool> *used) {
    std::string out;
    out.reserve(sql.size() + 8);
    int next = 0;
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        int n = 0;
        size_t j = i + 1;
        while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j]))) n = n * 10 + (sql[j++] - '0');
        if (j == i + 1) n = ++next;
        i = j - 1;
        if (n >= 1 && static_cast<size_t>(n) > used->size()) used->resize(static_cast<size_t>(n), false);
        if (n >= 1) (*used)[static_cast<size_t>(n - 1)] = true;
        out += '$';
        out += std::to_string(n);
    }
    return out;
}

// True for SQL that may change rows or tables on its own (outside a
// transaction of ours, a failure while it ran leaves its outcome unknown).
bool MayChange(std::string_view sql) {
    while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front()))) sql.remove_prefix(1);
    for (std::string_view verb : {"INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER", "COMMIT"})
        if (sql.size() >= verb.size() && strncasecmp(sql.data(), verb.data(), verb.size()) == 0) return true;
    return false;
}

class PgDatabase;

class PgStatement final : public StatementImpl {
public:
    PgStatement(PgDatabase *db, std::string name, const std::vector<bool> &used, bool may_change, std::string sql)
        : db_(db),
          name_(std::move(name)),
          sql_(std::move(sql)),
          may_change_(may_change),
          values_(used.size()),
          is_null_(used.size(), true) {
        // A parameter the text does not use has no type the server could
        // infer: it is declared text (and sent as NULL).
        for (bool u : used) types_.push_back(u ? 0 : kTextOid);
    }
    const std::vector<Oid> &types() const { return types_; }
    ~PgStatement() override { Finish(); }

    void Reset() override {
        Finish();
        std::fill(is_null_.begin(), is_null_.end(), true);
    }
    void BindNull(int index) override {
        if (Valid(index)) is_null_[static_cast<size_t>(index - 1)] = true;
    }
    void BindInt(int index, int64_t value) override { Set(index, std::to_string(value)); }
    void BindDouble(int index, double value) override {
        char text[32];
        if (std::isinf(value))
            std::snprintf(text, sizeof text, "%s", value > 0 ? "Infinity" : "-Infinity");
        else
            std::snprintf(text, sizeof text, "%.17g", value);
        Set(index, text);
    }
    void BindText(int index, const char *text, int length) override {
        if (text == nullptr) text = "";
        // A text ends at its terminator (the server keeps no NUL bytes).
        const size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
        Set(index, std::string(text, n));
    }
    void BindBlob(int index, const void *data, int length) override {
        static const char kHex[] = "0123456789abcdef";
        std::string hex = "\\x";
        const auto *bytes = static_cast<const unsigned char *>(data);
        hex.reserve(2 + 2 * static_cast<size_t>(std::max(length, 0)));
        for (int i = 0; bytes != nullptr && i < length; ++i) {
            hex += kHex[bytes[i] >> 4];
            hex += kHex[bytes[i] & 15];
        }
        Set(index, std::move(hex));
    }

    StepResult Step() override;
    int NativeCode() const override { return native_; }

    bool IsNull(int column) const override { return row_ == nullptr || PQgetisnull(row_, 0, column) != 0; }
    int64_t Int(int column) const override {
        return row_ != nullptr ? std::strtoll(PQgetvalue(row_, 0, column), nullptr, 10) : 0;
    }
    double Double(int column) const override {
        return row_ != nullptr ? std::strtod(PQgetvalue(row_, 0, column), nullptr) : 0;
    }
    const char *Text(int column) const override { return row_ != nullptr ? PQgetvalue(row_, 0, column) : ""; }
    const void *Blob(int column) const override {
        const std::string *b = Decoded(column);
        return b != nullptr ? b->data() : nullptr;
    }
    int Bytes(int column) const override {
        if (row_ == nullptr) return 0;
        const size_t c = static_cast<size_t>(column);
        const bool blob = PQftype(row_, column) == kByteaOid || (c < decoded_row_.size() && decoded_row_[c] == rows_);
        if (blob) {
            const std::string *b = Decoded(column);
            return b != nullptr ? static_cast<int>(b->size()) : 0;
        }
        return PQgetlength(row_, 0, column);
    }

    // Drops the rest of a running execution (and the row held); `failed`:
    // the execution failed (its savepoint, if any, is rolled back).
    void Finish(bool failed = false);
    // The connection was made again: the statement must be prepared anew.
    const std::string &name() const { return name_; }
    const std::string &sql() const { return sql_; }
    uint64_t prepared_epoch = 0;

private:
    bool Valid(int index) const { return index >= 1 && static_cast<size_t>(index) <= values_.size(); }
    void Set(int index, std::string value) {
        if (!Valid(index)) return;
        values_[static_cast<size_t>(index - 1)] = std::move(value);
        is_null_[static_cast<size_t>(index - 1)] = false;
    }
    // The bytes of a column in bytea's hex form ("\x...") of the current
    // row, decoded once per row; null for NULL.  Other texts are their bytes.
    const std::string *Decoded(int column) const {
        if (row_ == nullptr || PQgetisnull(row_, 0, column) != 0) return nullptr;
        const size_t c = static_cast<size_t>(column);
        if (decoded_.size() <= c) {
            decoded_.resize(c + 1);
            decoded_row_.resize(c + 1, 0);
        }
        if (decoded_row_[c] != rows_) {
            const char *text = PQgetvalue(row_, 0, column);
            const size_t length = static_cast<size_t>(PQgetlength(row_, 0, column));
            std::string &out = decoded_[c];
            out.clear();
            if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
                auto nibble = [](char h) { return h >= 'a' ? h - 'a' + 10 : (h >= 'A' ? h - 'A' + 10 : h - '0'); };
                for (size_t i = 2; i + 1 < length; i += 2)
                    out += static_cast<char>((nibble(text[i]) << 4) | nibble(text[i + 1]));
            } else {
                out.assign(text, length);
            }
            decoded_row_[c] = rows_;
        }
        return &decoded_[c];
    }

    PgDatabase *db_;
    std::string name_, sql_;
    bool may_change_;
    std::vector<std::string> values_;
    std::vector<bool> is_null_;
    std::vector<Oid> types_;
    bool running_ = false;
    bool guarded_ = false;  // runs inside a savepoint of its own (NeedsStatementSavepoint)
    PGresult *row_ = nullptr;
    uint64_t rows_ = 0;  // rows delivered by this statement (names the current one)
    mutable std::vector<std::string> decoded_;
    mutable std::vector<uint64_t> decoded_row_;
    int native_ = 0;
};

// ---- The connection ------------------------------------------------------------------------

class PgDatabase final : public Database {
public:
    PgDatabase(std::string conninfo, std::string schema, std::string user, std::string password)
        : conninfo_(std::move(conninfo)),
          schema_(std::move(schema)),
          user_(std::move(user)),
          password_(std::move(password)) {}
    ~PgDatabase() override {
        cache_.clear();
        if (conn_ != nullptr) PQfinish(conn_);
    }

    // Connects and sets the session up.  Returns 0; 29 when the server
    // cannot be reached (or refuses connections for now); 7 when it
    // refused this connection (no such database, authentication).
    int32_t Connect(std::string &error) {
        const char *keywords[] = {"dbname", "user", "password", "fallback_application_name", nullptr};
        const char *values[] = {conninfo_.c_str(), user_.empty() ? nullptr : user_.c_str(),
                                password_.empty() ? nullptr : password_.c_str(), "moxrvapi", nullptr};
        // Unset entries end the list early: pack the given ones.
        const char *k[5] = {}, *v[5] = {};
        int n = 0;
        for (int i = 0; keywords[i] != nullptr; ++i) {
            if (values[i] == nullptr) continue;
            k[n] = keywords[i];
            v[n++] = values[i];
        }
        conn_ = PQconnectdbParams(k, v, 1);
        if (conn_ == nullptr) {
            error = "out of memory";
            return ZELRV_RC_NO_MEMORY;
        }
        if (PQstatus(conn_) != CONNECTION_OK) {
            error = Trimmed(PQerrorMessage(conn_));
            SetError(error, EncodeSqlState(kConnectionFailure));
            // A server that answers but refused us will refuse again.
            return PQpingParams(k, v, 1) == PQPING_OK ? ZELRV_RC_INVALID_REPOSITORY : ZELRV_RC_DATABASE;
        }
        PQsetNoticeReceiver(conn_, NoteNotice, &ended_by_server_);
        const int32_t rc = SetUpSession();
        if (rc != ZELRV_RC_OK) error = last_error_;
        return rc;
    }

    // Session settings of every connection (again after a reconnect).
    int32_t SetUpSession() {
        const std::string sql = "SET search_path TO " + QuoteIdentifier(schema_) +
                                "; SET lock_timeout = " + std::to_string(kBusyTimeoutMs) +
                                "; SET bytea_output = hex; SET extra_float_digits = 1;"
                                " SET client_min_messages = warning";
        return Exec(sql.c_str());
    }

    const std::string &schema() const { return schema_; }

    // Creates the schema; *existed when it is there already.
    int32_t CreateSchema(bool *existed) {
        const std::string sql = "CREATE SCHEMA " + QuoteIdentifier(schema_);
        PGresult *r = PQexec(conn_, sql.c_str());
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        *existed = state != nullptr && std::strcmp(state, "42P06") == 0;
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok && !*existed) {
            const int native = NoteError(r, false);
            PQclear(r);
            return Fail(native, false);
        }
        PQclear(r);
        return ZELRV_RC_OK;
    }

    void Discard() override {
        cache_.clear();
        if (conn_ == nullptr) return;
        if (txn_open_) RollbackWrite();
        const std::string sql = "DROP SCHEMA IF EXISTS " + QuoteIdentifier(schema_) + " CASCADE";
        PQclear(PQexec(conn_, sql.c_str()));
        PQfinish(conn_);
        conn_ = nullptr;
    }

    int32_t CheckReadable() override {
        int32_t rc = ZELRV_RC_OK;
        Statement s = Prepare("SELECT count(*) FROM pg_catalog.pg_namespace WHERE nspname = current_schema()", &rc);
        if (!s) return rc;
        if (s.Step() != StepResult::Row) return Fail(s.NativeCode());
        if (s.Int(0) == 0) {
            SetError("the database has no schema " + QuoteIdentifier(schema_), 0);
            return ZELRV_RC_INVALID_REPOSITORY;
        }
        return ZELRV_RC_OK;
    }

    int32_t Tune() override {
        int32_t rc = ZELRV_RC_OK;
        Statement s = Prepare("SELECT current_setting('transaction_read_only') = 'on' OR pg_is_in_recovery()", &rc);
        if (!s) return rc;
        if (s.Step() != StepResult::Row) return Fail(s.NativeCode());
        read_only_ = std::strcmp(s.Text(0), "t") == 0;
        return ZELRV_RC_OK;
    }

    int32_t Exec(const char *sql) override {
        int32_t rc = EnsureConnection();
        if (rc != ZELRV_RC_OK) return rc;
        FinishRunning();
        PGresult *r = PQexec(conn_, sql);
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            PQclear(r);
            return ZELRV_RC_OK;
        }
        const int native = NoteError(r, !txn_open_ && MayChange(sql));
        PQclear(r);
        return Fail(native, false);
    }

    bool InTransaction() const override { return txn_open_ && conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK; }

    int32_t CheckIntegrity(std::vector<std::string> *problems) override {
        // The server keeps its tables sound itself; what a repository can
        // show is an index a failed build left unusable.
        int32_t rc = ZELRV_RC_OK;
        Statement s = Prepare(
            "SELECT c.relname FROM pg_catalog.pg_index AS i JOIN pg_catalog.pg_class AS c ON c.oid = i.indexrelid"
            " JOIN pg_catalog.pg_namespace AS n ON n.oid = c.relnamespace"
            " WHERE n.nspname = current_schema() AND NOT (i.indisvalid AND i.indisready) ORDER BY 1",
            &rc);
        if (!s) return rc;
        return EachRow(s, [&] { problems->push_back(std::string("index ") + s.Text(0) + " is not valid"); });
    }

    int32_t Fail(int native_rc, bool unknown_outcome = false) override {
        std::string state = "XX000";
        if (!pending_state_.empty()) {
            state = pending_state_;
            last_native_ = EncodeSqlState(state);
            last_error_ = state + ": " + pending_message_;
        } else if (native_rc != 0) {
            state = DecodeSqlState(native_rc);  // the error was kept by an earlier Fail
            last_native_ = native_rc;
        }
        const bool unknown = unknown_outcome || pending_unknown_;
        pending_state_.clear();
        pending_message_.clear();
        pending_unknown_ = false;
        return MapSqlState(state, unknown);
    }

    std::optional<uint32_t> DataVersion() const override { return std::nullopt; }
    int Changes() const override { return changes_; }
    bool ReadOnly() const override { return read_only_; }

    const char *ColumnTypeName(ColumnKind kind) const override {
        switch (kind) {
        case ColumnKind::Text: return "text";
        case ColumnKind::Integer: return "integer";
        case ColumnKind::Real: return "double precision";
        default: return "bytea";
        }
    }

    std::string CaseFreeEquals(std::string_view column, std::string_view parameter) const override {
        return "lower(" + std::string(column) + ") = lower(" + std::string(parameter) + ")";
    }

    // Names compare and sort as bytes (COLLATE "C"), as in SQLite.  The
    // catalogue's values and defaults keep every type as text (blobs in
    // bytea's hex form).
    const char *CatalogueDdl() const override {
        return "CREATE TABLE repository_info(key text COLLATE \"C\" PRIMARY KEY, value text);"
               "CREATE TABLE class(id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
               " name text COLLATE \"C\" NOT NULL, super_id bigint, flags integer NOT NULL DEFAULT 0);"
               "CREATE UNIQUE INDEX class_name ON class(lower(name));"
               "CREATE INDEX class_subclasses ON class(super_id, name);"
               "CREATE TABLE class_property(class_id bigint NOT NULL, seq integer NOT NULL,"
               " name text COLLATE \"C\" NOT NULL, type integer NOT NULL, length integer NOT NULL, value text,"
               " PRIMARY KEY(class_id, seq));"
               "CREATE TABLE instance_property(class_id bigint NOT NULL, seq integer NOT NULL,"
               " name text COLLATE \"C\" NOT NULL, type integer NOT NULL, length integer NOT NULL,"
               " default_value text, required integer NOT NULL DEFAULT 0, PRIMARY KEY(class_id, seq));";
    }

    // "rowid" (a name the store refuses for properties) numbers the objects
    // in creation order, as SQLite's own rowid does.
    std::string ObjectTableDdl(const std::string &table, const std::string &columns) const override {
        return "CREATE TABLE " + table + "(rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, " + columns + ")";
    }

    const char *ObjectColumnsSql() const override {
        return "SELECT c.name, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod) FROM class AS c"
               " JOIN pg_catalog.pg_class AS t ON t.relname = 'obj_' || c.name AND t.relnamespace ="
               " (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = current_schema())"
               " JOIN pg_catalog.pg_attribute AS a ON a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped"
               " AND a.attname <> 'rowid' ORDER BY c.id, a.attnum";
    }

    const char *BumpGenerationSql() const override {
        return "UPDATE repository_info SET value = (CAST(value AS bigint) + 1)::text WHERE key = 'generation'";
    }

    int32_t HasIndex(const char *name, bool *exists) override {
        int32_t rc = ZELRV_RC_OK;
        Statement s =
            Prepare("SELECT count(*) FROM pg_catalog.pg_indexes WHERE schemaname = current_schema() AND indexname = ?1",
                    &rc);
        if (!s) return rc;
        s.BindText(1, name, -1);
        if (s.Step() != StepResult::Row) return Fail(s.NativeCode());
        *exists = s.Int(0) > 0;
        return ZELRV_RC_OK;
    }

    // ---- For the statements ----

    PGconn *conn() const { return conn_; }
    uint64_t epoch() const { return epoch_; }
    bool txn_open() const { return txn_open_; }
    PgStatement *running = nullptr;  // the statement whose result is being read
    void set_changes(int n) { changes_ = n; }

    // Ends the result of the running statement, if any.
    void FinishRunning() {
        if (running != nullptr) running->Finish();
    }

    // Keeps the error of `r` (or of the connection when r is null or has
    // no state) for Fail and returns its native code.  `may_have_applied`:
    // a change that runs on its own (no transaction of ours); when the
    // connection broke, its outcome is unknown.
    int NoteError(const PGresult *r, bool may_have_applied) {
        const char *state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char *message = r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        bool lost = PQstatus(conn_) != CONNECTION_OK;
        pending_state_ = state != nullptr && state[0] != '\0' ? state : (lost ? kConnectionFailure : "XX000");
        // The server ending the connection says so before the stream ends.
        if (StartsWith(pending_state_, "57P") || StartsWith(pending_state_, "08")) lost = true;
        pending_message_ = message != nullptr ? message : Trimmed(PQerrorMessage(conn_));
        pending_unknown_ = lost && may_have_applied;
        if (lost) txn_open_ = false;  // the server rolled it back
        return EncodeSqlState(pending_state_);
    }

    // Outside a transaction: makes the connection again when it was lost
    // while idle (a server restarted, a connection ended by the server),
    // so that the call goes on on a fresh one.  Returns 0, or 29 when the
    // server cannot be reached yet (kept as the last error).
    int32_t EnsureConnection() {
        if (txn_open_) return ZELRV_RC_OK;
        if (!IdleConnectionLost()) return ZELRV_RC_OK;
        running = nullptr;
        ended_by_server_ = false;
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) {
            pending_state_ = kConnectionFailure;
            pending_message_ = Trimmed(PQerrorMessage(conn_));
            return Fail(0, false);
        }
        ++epoch_;  // every statement is prepared again
        PQsetNoticeReceiver(conn_, NoteNotice, &ended_by_server_);
        return SetUpSession();
    }

protected:
    std::unique_ptr<StatementImpl> PrepareImpl(const std::string &sql, int32_t *rc) override {
        *rc = EnsureConnection();
        if (*rc != ZELRV_RC_OK) return nullptr;
        std::vector<bool> used;
        std::string text = NumberParameters(sql, &used);
        auto s = std::make_unique<PgStatement>(this, "z" + std::to_string(++statements_), used, MayChange(sql),
                                               std::move(text));
        *rc = PrepareOnServer(*s);
        if (*rc != ZELRV_RC_OK) return nullptr;
        return s;
    }

    void ClearCache() override {
        FinishRunning();
        cache_.clear();
        if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "DEALLOCATE ALL"));
    }

    int32_t BeginWrite() override {
        int32_t rc = Exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
        if (rc == ZELRV_RC_OK) txn_open_ = true;
        return rc;
    }

    int32_t CommitWrite() override {
        FinishRunning();
        if (!InTransaction()) {
            txn_open_ = false;
            SetError("the transaction was lost (the connection to the server broke)", EncodeSqlState("08006"));
            return ZELRV_RC_DATABASE;
        }
        if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
            // A statement failed inside: the server will not commit.
            RollbackWrite();
            SetError("25P02: the transaction was rolled back after an error", EncodeSqlState("25P02"));
            return ZELRV_RC_OPERATION_FAILED;
        }
        PGresult *r = PQexec(conn_, "COMMIT");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        int32_t rc = ZELRV_RC_OK;
        if (!ok) {
            // Lost during the commit: it may or may not have happened.
            const int native = NoteError(r, true);
            rc = Fail(native, PQstatus(conn_) != CONNECTION_OK);
        }
        PQclear(r);
        if (rc != ZELRV_RC_OK && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
            PQclear(PQexec(conn_, "ROLLBACK"));
        txn_open_ = false;
        return rc;
    }

    void RollbackWrite() override {
        FinishRunning();
        txn_open_ = false;
        if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    }

    int32_t SavepointBegin() override {
        const int32_t rc = Exec("SAVEPOINT zelrv_change");
        in_change_ = rc == ZELRV_RC_OK;
        return rc;
    }
    int32_t SavepointRelease() override {
        in_change_ = false;
        return Exec("RELEASE SAVEPOINT zelrv_change");
    }
    void SavepointRollback() override {
        FinishRunning();
        in_change_ = false;
        PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT zelrv_change; RELEASE SAVEPOINT zelrv_change"));
    }

public:
    // A statement that changes rows on its own inside a batch (an update, a
    // delete) gets a savepoint of its own: a failed statement ends the
    // server's transaction, where the batch must go on without it.
    bool NeedsStatementSavepoint() const { return batch() && txn_open_ && !in_change_; }
    void EndStatementSavepoint(bool keep) {
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return;
        PQclear(PQexec(conn_, keep ? "RELEASE SAVEPOINT zelrv_statement"
                                   : "ROLLBACK TO SAVEPOINT zelrv_statement; RELEASE SAVEPOINT zelrv_statement"));
    }

public:
    int32_t PrepareOnServer(PgStatement &s) {
        FinishRunning();
        PGresult *r = PQprepare(conn_, s.name().c_str(), s.sql().c_str(), static_cast<int>(s.types().size()),
                                s.types().empty() ? nullptr : s.types().data());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const int native = NoteError(r, false);
            PQclear(r);
            const int32_t rc = Fail(native, false);
            return rc;
        }
        PQclear(r);
        s.prepared_epoch = epoch_;
        return ZELRV_RC_OK;
    }

private:
    static std::string Trimmed(const char *text) {
        std::string s = text != nullptr ? text : "";
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
        return s;
    }

    // True when the connection is gone: broken already, or the server
    // ended it while it was idle (its message and the end of the stream
    // wait in the socket; nothing else is expected there).
    bool IdleConnectionLost() {
        if (PQstatus(conn_) != CONNECTION_OK) return true;
        pollfd p{PQsocket(conn_), POLLIN, 0};
        for (int i = 0; i < 4 && !ended_by_server_ && ::poll(&p, 1, 0) > 0; ++i) {
            if (PQconsumeInput(conn_) == 0) return true;
            PQisBusy(conn_);
            if (PQstatus(conn_) != CONNECTION_OK) return true;
            while (PGnotify *n = PQnotifies(conn_)) PQfreemem(n);
        }
        return ended_by_server_ || PQstatus(conn_) != CONNECTION_OK;
    }

    PGconn *conn_ = nullptr;
    std::string conninfo_, schema_, user_, password_;
    uint64_t statements_ = 0;
    uint64_t epoch_ = 1;
    bool txn_open_ = false;
    bool read_only_ = false;
    int changes_ = 0;
    std::string pending_state_, pending_message_;
    bool pending_unknown_ = false;
    bool ended_by_server_ = false;  // a FATAL error arrived while idle
    bool in_change_ = false;        // inside the savepoint of one change of a batch
};

void PgStatement::Finish(bool failed) {
    if (row_ != nullptr) PQclear(row_);
    row_ = nullptr;
    if (running_) {
        running_ = false;
        if (db_->running == this) db_->running = nullptr;
        PGconn *conn = db_->conn();
        while (PGresult *r = PQgetResult(conn)) PQclear(r);
    }
    if (guarded_) {
        guarded_ = false;
        db_->EndStatementSavepoint(!failed);
    }
}

StepResult PgStatement::Step() {
    if (row_ != nullptr) {
        PQclear(row_);
        row_ = nullptr;
    }
    PGconn *conn = db_->conn();
    if (!running_) {
        const int32_t rc = db_->EnsureConnection();
        if (rc != ZELRV_RC_OK) {
            native_ = db_->LastErrorCode();
            return StepResult::Error;
        }
        db_->FinishRunning();
        conn = db_->conn();
        if (prepared_epoch != db_->epoch() && db_->PrepareOnServer(*this) != ZELRV_RC_OK) {
            native_ = db_->LastErrorCode();
            return StepResult::Error;
        }
        if (may_change_ && db_->NeedsStatementSavepoint()) {
            if (db_->Exec("SAVEPOINT zelrv_statement") != ZELRV_RC_OK) {
                native_ = db_->LastErrorCode();
                return StepResult::Error;
            }
            guarded_ = true;
        }
        std::vector<const char *> values(values_.size());
        for (size_t i = 0; i < values_.size(); ++i) values[i] = is_null_[i] ? nullptr : values_[i].c_str();
        if (PQsendQueryPrepared(conn, name_.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr,
                                0) == 0) {
            // Nothing reached the server.
            native_ = db_->NoteError(nullptr, false);
            Finish(true);
            return StepResult::Error;
        }
        PQsetSingleRowMode(conn);
        running_ = true;
        db_->running = this;
    }
    PGresult *r = PQgetResult(conn);
    if (r == nullptr) {
        running_ = false;
        if (db_->running == this) db_->running = nullptr;
        return StepResult::Done;
    }
    switch (PQresultStatus(r)) {
    case PGRES_SINGLE_TUPLE:
        row_ = r;
        ++rows_;
        return StepResult::Row;
    case PGRES_TUPLES_OK:
    case PGRES_COMMAND_OK:
        db_->set_changes(std::atoi(PQcmdTuples(r)));
        PQclear(r);
        Finish();
        return StepResult::Done;
    default: {
        const bool on_its_own = may_change_ && !db_->txn_open();
        // The rest of the answer (or the end of the stream) first.
        while (PGresult *more = PQgetResult(conn)) PQclear(more);
        running_ = false;
        if (db_->running == this) db_->running = nullptr;
        native_ = db_->NoteError(r, on_its_own);
        PQclear(r);
        Finish(true);
        return StepResult::Error;
    }
    }
}

// The parts of a server name: libpq's text and the schema.
int32_t SplitName(const std::string &name, std::string *conninfo, std::string *schema, std::string &error) {
    *conninfo = name;
    *schema = kDefaultSchema;
    const bool ok = IsUri(name) ? TakeSchemaFromUri(*conninfo, schema) : TakeSchemaFromConninfo(*conninfo, schema);
    if (!ok) {
        error = "the connection text cannot be read (keyword=value pairs)";
        return ZELRV_RC_INVALID_REPOSITORY;
    }
    if (!ValidSchemaName(*schema)) {
        error = "the schema name \"" + *schema + "\" is not a plain name (letters, digits, _; at most 63)";
        return ZELRV_RC_INVALID_REPOSITORY;
    }
    return ZELRV_RC_OK;
}

}  // namespace

bool IsPostgresName(std::string_view name) { return IsUri(name) || IsConninfo(name); }

int32_t OpenPostgres(const std::string &name, const std::string &user, const std::string &password,
                     std::unique_ptr<Database> &out, std::string &error, int &native) {
    std::string conninfo, schema;
    int32_t rc = SplitName(name, &conninfo, &schema, error);
    if (rc != ZELRV_RC_OK) return rc;
    auto d = std::make_unique<PgDatabase>(conninfo, schema, user, password);
    rc = d->Connect(error);
    native = d->LastErrorCode();
    if (rc != ZELRV_RC_OK) return rc;
    out = std::move(d);
    return ZELRV_RC_OK;
}

int32_t CreatePostgres(const std::string &name, std::unique_ptr<Database> &out, std::string &error, bool *existed) {
    *existed = false;
    std::string conninfo, schema;
    int32_t rc = SplitName(name, &conninfo, &schema, error);
    if (rc != ZELRV_RC_OK) return rc;
    auto d = std::make_unique<PgDatabase>(conninfo, schema, "", "");
    rc = d->Connect(error);
    if (rc == ZELRV_RC_OK) rc = d->CreateSchema(existed);
    if (rc != ZELRV_RC_OK) {
        if (error.empty()) error = d->LastErrorText();
        // A schema the server would not make (no right to): as a file that
        // cannot be made.
        return rc == ZELRV_RC_OPERATION_FAILED ? ZELRV_RC_SYSTEM_ERROR : rc;
    }
    out = std::move(d);
    return ZELRV_RC_OK;
}

}  // namespace moxrv
