// session.cpp - kernels, connections, the connect dialog and the last
// database error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "catalogue.h"
#include "handles.h"
#include "store.h"

namespace moxrv {

std::atomic<int32_t> g_open_handles{0};

namespace {

// Layout of a filled ZELRV_ConnectionRecord.
struct DialogToken {
    // Set to kDialogMagic by Dialog_Run; Repository_ConnectDialog refuses a record that lacks it.
    uint32_t magic;
    uint32_t pad;
    // Address of the kernel that ran the dialog, so the record connects only through that same
    // kernel.
    uint64_t kernel;
    // The kernel's dialog_serial when the record was filled, so only the record from the latest
    // run matches.
    uint64_t serial;
    uint64_t spare;
};
// Dialog_Run copies a whole token into the record and Repository_ConnectDialog copies it back, so
// the two sizes must agree.
static_assert(sizeof(DialogToken) == sizeof(ZELRV_ConnectionRecord));
constexpr uint32_t kDialogMagic = 0x444c4f47;

// Longest repository path read from the terminal.
constexpr size_t kDialogLineMax = 4096;

// Builds the repository in a unique_ptr and hands it to the caller only after every step passes,
// so any failure frees it and leaves *repository as the caller set it.
int32_t OpenRepository(ZELRV_Kernel *kernel, const std::string &path, ZELRV_Repository **repository, const char *login1,
                       const char *login2) {
    (void)kernel;
    SetOpenError("");
    auto repo = std::make_unique<ZELRV_Repository>();
    std::string error;
    int native = 0;
    int32_t rc =
        Database::Open(path, login1 != nullptr ? login1 : "", login2 != nullptr ? login2 : "", repo->db, error, native);
    if (rc != ZELRV_RC_OK) {
        SetOpenError(error);
        return rc;
    }
    // The order is fixed: the database must be readable and recognised as a repository before it
    // is tuned, before indexes are added, and before the catalogue is loaded from it and checked.
    rc = repo->db->CheckReadable();
    if (rc == ZELRV_RC_OK) rc = CheckRepository(*repo->db);
    if (rc != ZELRV_RC_OK) SetOpenError(repo->db->LastErrorText());
    if (rc != ZELRV_RC_OK) return rc;
    // Failures of Tune and AddMissingIndexes return without an open-error text, so that text stays
    // as cleared at the start.
    rc = repo->db->Tune();
    if (rc != ZELRV_RC_OK) return rc;
    rc = AddMissingIndexes(*repo->db);
    if (rc != ZELRV_RC_OK) return rc;
    rc = repo->catalogue.Reload(*repo->db);
    if (rc == ZELRV_RC_OK) rc = repo->catalogue.CheckTables(*repo->db);
    if (rc != ZELRV_RC_OK) {
        // A catalogue that cannot be read as ours (a table or column
        // missing) is a damaged repository; busy, memory and system
        // failures stay what they are.
        SetOpenError(repo->db->LastErrorText());
        return rc == ZELRV_RC_OPERATION_FAILED ? ZELRV_RC_INVALID_REPOSITORY : rc;
    }
    // Only logins that were passed in are stored on the handle.
    repo->path = path;
    if (login1 != nullptr) repo->login1 = login1;
    if (login2 != nullptr) repo->login2 = login2;
    *repository = repo.release();
    return ZELRV_RC_OK;
}

}  // namespace

int32_t Repository_Create(const char *path) { return CreateRepository(path); }

int32_t Repository_Remove(const char *name) {
    SetOpenError("");
    if (name == nullptr) return ZELRV_RC_INVALID_POINTER;
    // A server name is never checked with stat.
    const bool on_server = Database::IsServerName(name);
    struct stat st;
    // A local name with nothing at it counts as already removed, so removing twice succeeds.
    if (!on_server && ::stat(name, &st) != 0 && errno == ENOENT) return ZELRV_RC_OK;  // nothing there
    std::unique_ptr<Database> db;
    std::string error;
    int native = 0;
    int32_t rc = Database::Open(name, "", "", db, error, native);
    if (rc != ZELRV_RC_OK) {
        SetOpenError(error);
        return rc;
    }
    rc = db->CheckReadable();
    // On a server, a schema that is not readable as a repository means there is nothing to remove,
    // which is also a success.
    if (on_server && rc == ZELRV_RC_INVALID_REPOSITORY) return ZELRV_RC_OK;  // no schema: nothing there
    // Only a repository goes: never a file or schema that holds anything else.
    if (rc == ZELRV_RC_OK) rc = CheckRepository(*db);
    if (rc != ZELRV_RC_OK) {
        SetOpenError(db->LastErrorText());
        // A version mismatch is reported as INVALID_REPOSITORY, and nothing is discarded.
        return rc == ZELRV_RC_VERSION ? ZELRV_RC_INVALID_REPOSITORY : rc;
    }
    // Discard runs only after both checks pass.
    db->Discard();
    return ZELRV_RC_OK;
}

int32_t Repository_OnServer(const char *name, int32_t *on_server) {
    if (name == nullptr || on_server == nullptr) return ZELRV_RC_INVALID_POINTER;
    *on_server = Database::IsServerName(name) ? 1 : 0;
    return ZELRV_RC_OK;
}

int32_t Kernel_Start(const char *client_name, ZELRV_Kernel **kernel, int32_t reserved) {
    if (kernel == nullptr) return ZELRV_RC_INVALID_POINTER;
    *kernel = nullptr;
    // *kernel is already null, so a refused call never leaves a stale handle.
    if (reserved != 0) return ZELRV_RC_INVALID_VALUE;
    auto k = std::make_unique<ZELRV_Kernel>();
    if (client_name != nullptr) k->client = client_name;
    *kernel = k.release();
    return ZELRV_RC_OK;
}

int32_t Kernel_Stop(ZELRV_Kernel **kernel) {
    if (kernel == nullptr || *kernel == nullptr) return ZELRV_RC_INVALID_KERNEL;
    if (!Valid(*kernel)) return ZELRV_RC_INVALID_KERNEL;
    delete *kernel;
    *kernel = nullptr;
    return ZELRV_RC_OK;
}

int32_t Kernel_GetClientName(ZELRV_Kernel *kernel, char *buffer, int32_t size) {
    if (!Valid(kernel)) return ZELRV_RC_INVALID_KERNEL;
    if (buffer == nullptr || size < 1) return ZELRV_RC_INVALID_POINTER;
    // At most size - 1 bytes are copied, followed by a NUL, so size 4 with client "alpha" gives
    // "alp".
    const std::size_t length = std::min(kernel->client.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, kernel->client.data(), length);
    buffer[length] = '\0';
    return ZELRV_RC_OK;
}

int32_t Repository_Connect(ZELRV_Kernel *kernel, const char *name, ZELRV_Repository **repository, const char *login1,
                           const char *login2) {
    // Once the out pointer is known to be non-null it is cleared, so each later failure returns a
    // null handle.
    if (repository == nullptr) return ZELRV_RC_INVALID_POINTER;
    *repository = nullptr;
    if (!Valid(kernel)) return ZELRV_RC_INVALID_KERNEL;
    SetOpenError("");
    // A null or empty name fails as INVALID_REPOSITORY, with the open error already cleared.
    if (name == nullptr || name[0] == '\0') return ZELRV_RC_INVALID_REPOSITORY;
    return OpenRepository(kernel, name, repository, login1, login2);
}

int32_t Repository_Disconnect(ZELRV_Repository **repository) {
    if (repository == nullptr || !Valid(*repository)) return ZELRV_RC_INVALID_REPOSITORY;
    delete *repository;
    *repository = nullptr;
    return ZELRV_RC_OK;
}

int32_t Dialog_Init(ZELRV_Kernel *kernel, int32_t mode) {
    if (!Valid(kernel)) return ZELRV_RC_INVALID_KERNEL;
    // Only mode 1 is accepted, and Dialog_Run refuses the kernel until this call has succeeded.
    if (mode != 1) return ZELRV_RC_INVALID_VALUE;
    kernel->dialog_ready = true;
    return ZELRV_RC_OK;
}

int32_t Dialog_Run(ZELRV_Kernel *kernel, ZELRV_ConnectionRecord *record) {
    if (!Valid(kernel) || !kernel->dialog_ready) return ZELRV_RC_INVALID_KERNEL;
    if (record == nullptr) return ZELRV_RC_INVALID_POINTER;
    // The prompt and the answer use the process's terminal, not stdin and stdout, so redirected
    // streams do not affect the dialog. O_NOCTTY keeps this open from making it the controlling
    // terminal.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 22;  // "Process could not be started": no terminal
    static const char prompt[] = "Repository file: ";
    bool ok = ::write(fd, prompt, sizeof prompt - 1) == static_cast<ssize_t>(sizeof prompt - 1);
    std::string line;
    char c = 0;
    // Reads one byte at a time until a newline, end of input or a read error, keeping at most
    // kDialogLineMax characters and dropping carriage returns.
    while (ok && line.size() < kDialogLineMax) {
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0 || c == '\n') break;
        if (c != '\r') line += c;
    }
    ::close(fd);
    size_t first = line.find_first_not_of(" \t");
    size_t last = line.find_last_not_of(" \t");
    // Leading and trailing blanks and tabs are trimmed, so "  /x/r.db \t" becomes "/x/r.db".
    line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    // A failed prompt write or an empty answer also gives 22, and leaves dialog_path and the
    // serial unchanged.
    if (!ok || line.empty()) return 22;
    kernel->dialog_path = line;
    // Each successful run bumps the serial, so records filled by earlier runs stop matching.
    ++kernel->dialog_serial;
    DialogToken token{kDialogMagic, 0, reinterpret_cast<uintptr_t>(kernel), kernel->dialog_serial, 0};
    std::memcpy(record->opaque, &token, sizeof token);
    return ZELRV_RC_OK;
}

int32_t Repository_ConnectDialog(ZELRV_Kernel *kernel, const ZELRV_ConnectionRecord *record,
                                 ZELRV_Repository **repository) {
    if (repository == nullptr) return ZELRV_RC_INVALID_POINTER;
    *repository = nullptr;
    if (!Valid(kernel)) return ZELRV_RC_INVALID_KERNEL;
    if (record == nullptr) return ZELRV_RC_INVALID_POINTER;
    DialogToken token;
    std::memcpy(&token, record->opaque, sizeof token);
    // A record connects only if it carries the magic, names this kernel's address and holds this
    // kernel's current serial. A serial of 0 is always refused.
    if (token.magic != kDialogMagic || token.kernel != reinterpret_cast<uintptr_t>(kernel) || token.serial == 0 ||
        token.serial != kernel->dialog_serial)
        return ZELRV_RC_INVALID_VALUE;
    // A dialog connection passes no logins.
    return OpenRepository(kernel, kernel->dialog_path, repository, nullptr, nullptr);
}

namespace {
// Each thread keeps its own last open error, so threads opening repositories at the same time do
// not overwrite each other's reasons.
thread_local std::string t_open_error;
}  // namespace

void SetOpenError(std::string_view reason) { t_open_error.assign(reason); }

int32_t Repository_GetOpenError(char *buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return ZELRV_RC_INVALID_POINTER;
    // The text is the last reason this thread stored. Connect and Remove clear it at their start,
    // so a success leaves it empty.
    CopyOut(buffer, static_cast<size_t>(size), t_open_error);
    return ZELRV_RC_OK;
}

int32_t Repository_BeginBatch(ZELRV_Repository *repository) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    return repository->db->BeginBatch();
}

int32_t Repository_EndBatch(ZELRV_Repository *repository, int32_t commit) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    return repository->db->EndBatch(commit != 0);
}

int32_t Repository_KeepGivenDates(ZELRV_Repository *repository, int32_t on) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    // Any nonzero value turns the setting on.
    repository->keep_given_dates = on != 0;
    return ZELRV_RC_OK;
}

int32_t Repository_SetMemoryMap(ZELRV_Repository *repository, int64_t bytes) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    // A negative size is refused before it reaches the database.
    if (bytes < 0) return ZELRV_RC_INVALID_VALUE;
    return repository->db->SetMemoryMap(bytes);
}

int32_t Repository_GetSQLError(ZELRV_Repository *repository, char *buffer, int32_t size, long *native) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    // The buffer and native are each optional, and the call succeeds for any valid repository even
    // when either is null.
    if (buffer != nullptr && size > 0) CopyOut(buffer, static_cast<size_t>(size), repository->db->LastErrorText());
    if (native != nullptr) *native = repository->db->LastErrorCode();
    return ZELRV_RC_OK;
}

}  // namespace moxrv
