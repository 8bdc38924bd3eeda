// database.cpp - what every engine shares: the statement cache, the batch
// around write transactions, errors kept for the caller, and the choice of
// engine by the repository's name.
#include "database.h"

#include "engines.h"
#include "moxrvapi.h"

namespace moxrv {

namespace {

// Statements kept per connection before the cache is emptied and refilled.
constexpr size_t kStatementCacheLimit = 512;

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
    std::string q;
    q.reserve(name.size() + 2);
    q += '"';
    q += name;
    q += '"';
    return q;
}

bool Database::IsServerName(std::string_view name) { return IsPostgresName(name); }

int32_t Database::Open(const std::string &name, const std::string &user, const std::string &password,
                       std::unique_ptr<Database> &out, std::string &error, int &native) {
    if (IsServerName(name)) return OpenPostgres(name, user, password, out, error, native);
    return OpenSqlite(name, out, error, native);
}

int32_t Database::Create(const std::string &name, std::unique_ptr<Database> &out, std::string &error, bool *existed) {
    if (IsServerName(name)) return CreatePostgres(name, out, error, existed);
    return CreateSqlite(name, out, error, existed);
}

Statement Database::Prepare(std::string_view sql, int32_t *rc) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        *rc = ZELRV_RC_OK;
        return Statement(it->second.get());
    }
    std::string key(sql);
    return PrepareNew(key, key, rc);
}

Statement Database::PrepareNew(std::string key, const std::string &sql, int32_t *rc) {
    if (cache_.size() >= kStatementCacheLimit) ClearCache();
    std::unique_ptr<StatementImpl> impl = PrepareImpl(sql, rc);
    if (impl == nullptr) return Statement();
    StatementImpl *s = impl.get();
    cache_.emplace(std::move(key), std::move(impl));
    *rc = ZELRV_RC_OK;
    return Statement(s);
}

int32_t Database::Begin() {
    if (batch_) {
        // The batch's transaction must still be open: a savepoint outside
        // one would start (and its release commit) a transaction of its own.
        if (!InTransaction()) return ZELRV_RC_OPERATION_FAILED;
        return SavepointBegin();
    }
    return BeginWrite();
}

int32_t Database::Commit() {
    if (batch_) {
        const int32_t rc = SavepointRelease();
        if (rc != ZELRV_RC_OK) Rollback();
        return rc;
    }
    return CommitWrite();
}

void Database::Rollback() {
    if (!InTransaction()) return;
    if (batch_) {
        // Undo this change only; the batch goes on.
        SavepointRollback();
        return;
    }
    RollbackWrite();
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

void Database::SetError(std::string text, int native) {
    last_error_ = std::move(text);
    last_native_ = native;
}

}  // namespace moxrv
