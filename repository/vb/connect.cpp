// connect.cpp - connecting Visual Basic-style callers to a repository and
// disconnecting them, straight through the repository client library.
#include <unistd.h>

#include <cstdio>

#include "frame/frame.h"
#include "vbzelex.h"

namespace zelex::vb {
namespace {

// Size of the kernel client name buffer.
constexpr std::size_t kClientNameSize = 64;

// "vbzelex:<process id>:<thread id>": each thread that connects registers
// with the kernel under a name of its own.
void ClientName(char (&name)[kClientNameSize]) {
    std::snprintf(name, sizeof name, "vbzelex:%ld:%ld", static_cast<long>(getpid()), static_cast<long>(gettid()));
}

ZELRV_Kernel *AsKernel(intptr_t handle) { return reinterpret_cast<ZELRV_Kernel *>(handle); }
ZELRV_Repository *AsRepository(intptr_t handle) { return reinterpret_cast<ZELRV_Repository *>(handle); }
intptr_t AsHandle(const void *pointer) { return reinterpret_cast<intptr_t>(pointer); }

// Starts the kernel into *kernel_var.
int32_t StartKernel(intptr_t *kernel_var, ZELRV_Kernel **kernel) {
    char client[kClientNameSize];
    ClientName(client);
    *kernel = nullptr;
    const int32_t rc = ZELRV_Kernel_Start(client, kernel, 0);
    *kernel_var = AsHandle(*kernel);
    return rc;
}

// Stops the kernel a failed connect started and clears both variables.
void StopAfterFailure(intptr_t *kernel_var, ZELRV_Kernel **kernel, intptr_t *repository_var) {
    ZELRV_Kernel_Stop(kernel);
    *kernel_var = AsHandle(*kernel);
    *repository_var = 0;
}

int32_t RepositoryConnect(intptr_t *kernel_var, intptr_t *repository_var, const char *repository_name,
                          const char *login1, const char *login2) {
    if (kernel_var == nullptr || repository_var == nullptr) return ZELEX_RC_INVALID_POINTER;
    ZELRV_Kernel *kernel = nullptr;
    int32_t rc = StartKernel(kernel_var, &kernel);
    if (rc != 0) return rc;
    ZELRV_Repository *repository = nullptr;
    rc = ZELRV_Repository_Connect(kernel, repository_name, &repository, login1, login2);
    *repository_var = AsHandle(repository);
    if (rc != 0) StopAfterFailure(kernel_var, &kernel, repository_var);
    return rc;
}

int32_t RepositoryConnectDialog(intptr_t *kernel_var, intptr_t *repository_var) {
    if (kernel_var == nullptr || repository_var == nullptr) return ZELEX_RC_INVALID_POINTER;
    ZELRV_Kernel *kernel = nullptr;
    int32_t rc = StartKernel(kernel_var, &kernel);
    if (rc != 0) return rc;
    ZELRV_ConnectionRecord record;  // filled by the dialog
    ZELRV_Repository *repository = nullptr;
    rc = ZELRV_Dialog_Init(kernel, 1);
    if (rc == 0) rc = ZELRV_Dialog_Run(kernel, &record);
    if (rc == 0) rc = ZELRV_Repository_ConnectDialog(kernel, &record, &repository);
    *repository_var = AsHandle(repository);
    if (rc != 0) StopAfterFailure(kernel_var, &kernel, repository_var);
    return rc;
}

// Both steps are always tried; the disconnect's failure is reported first.
int32_t RepositoryDisconnect(intptr_t kernel_handle, intptr_t repository_handle) {
    int32_t disconnect_rc = 0;
    int32_t stop_rc = 0;
    if (repository_handle != 0) {
        ZELRV_Repository *repository = AsRepository(repository_handle);
        disconnect_rc = ZELRV_Repository_Disconnect(&repository);
    }
    if (kernel_handle != 0) {
        ZELRV_Kernel *kernel = AsKernel(kernel_handle);
        stop_rc = ZELRV_Kernel_Stop(&kernel);
    }
    return disconnect_rc != 0 ? disconnect_rc : stop_rc;
}

}  // namespace
}  // namespace zelex::vb

extern "C" {

int32_t VBZELEx_RepositoryConnect(intptr_t *kernel, intptr_t *repository, const char *repository_name,
                                  const char *login1, const char *login2) {
    return zelex::Guarded(
        [&] { return zelex::vb::RepositoryConnect(kernel, repository, repository_name, login1, login2); });
}

int32_t VBZELEx_RepositoryConnectDialog(intptr_t *kernel, intptr_t *repository) {
    return zelex::Guarded([&] { return zelex::vb::RepositoryConnectDialog(kernel, repository); });
}

int32_t VBZELEx_RepositoryDisconnect(intptr_t kernel, intptr_t repository) {
    return zelex::Guarded([&] { return zelex::vb::RepositoryDisconnect(kernel, repository); });
}

}  // extern "C"
