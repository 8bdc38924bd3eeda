// session.cpp - session start-up and shut-down, the retry count and the
// release of memory handed to callers.
#include <cstdlib>

#include "frame/frame.h"
#include "zelex.h"

using zelex::SetOperationName;
using zelex::TraceMessage;

// Starts the kernel, then connects it to the repository; rc is the first nonzero code from those
// two steps, or ZELEX_RC_UNKNOWN if anything throws, and every path ends with the same "End" trace
// line.
extern "C" ZELEX_API int32_t ZELEx_StartUp(const char *repository_name, const char *client_name,
                                           ZELRV_Repository **repository, ZELRV_Kernel **kernel, const char *login1,
                                           const char *login2) {
    int32_t rc = 0;
    try {
        SetOperationName("ZELEx_StartUp");
        TraceMessage("Start...");
        TraceMessage("Starting the Kernel ...");
        rc = ZELRV_Kernel_Start(client_name, kernel, 0);
        if (rc != 0) {
            TraceMessage("Error starting kernel - %d\n", rc);
            // The jump leaves the try block, skipping the remaining steps and the catch, to reach
            // the shared end trace.
            goto out;
        }
        TraceMessage("Started");
        TraceMessage("Connecting to repository %s ...", repository_name ? repository_name : "(null)");
        rc = ZELRV_Repository_Connect(*kernel, repository_name, repository, login1, login2);
        if (rc != 0) {
            // A failed start-up leaves no kernel running.
            ZELRV_Kernel_Stop(kernel);
            TraceMessage("Error connecting to repository - %d\n", rc);
            goto out;
        }
        TraceMessage("connected");
    } catch (...) {
        // Control falls through to the same end trace below, so a thrown exception is traced like
        // any other failure.
        rc = ZELEX_RC_UNKNOWN;
    }
out:
    TraceMessage("End, rc = %d", rc);
    return rc;
}

extern "C" ZELEX_API int32_t ZELEx_ShutDown(ZELRV_Repository *repository, ZELRV_Kernel *kernel) {
    SetOperationName("ZELEx_Shutdown");
    TraceMessage("Start...");
    int32_t disconnect_rc = 0;
    int32_t stop_rc = 0;
    // Each step runs on its own: a failed disconnect still lets the kernel stop.
    if (repository != nullptr) {
        // The function's own copy is passed: the caller's variable stays.
        disconnect_rc = ZELRV_Repository_Disconnect(&repository);
        if (disconnect_rc != 0) {
            TraceMessage("ERROR! - Unable to disconnect from ZEL Repository, error %d\n", disconnect_rc);
        }
    }
    if (kernel != nullptr) {
        stop_rc = ZELRV_Kernel_Stop(&kernel);
        if (stop_rc != 0) TraceMessage("WARNING! - Unable to stop ZEL Kernel cleanly\n");
    }
    // Reports the larger code, so a disconnect code of 4 with a stop code of 0 gives 4.
    int32_t rc = disconnect_rc > stop_rc ? disconnect_rc : stop_rc;
    TraceMessage("End, rc = %d", rc);
    return rc;
}

extern "C" ZELEX_API int32_t ZELEx_SetSQLErrorRetries(int32_t retries) {
    // Stores the value in the shared retry count as given and echoes it back.
    zelex::g_sql_error_retries = retries;
    return retries;
}

// Releases blocks the library handed out with the C allocator, such as the comma-separated lists;
// free does nothing with a null pointer.
extern "C" ZELEX_API void ZELEx_Free(void *memory) { std::free(memory); }
