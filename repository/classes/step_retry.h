// step_retry.h - the SQL-error retry loop for attempts of several steps
// (internal to the classes subsystem).
//
// RetryLoop (frame.h) repeats an attempt while it returns 29.  Some attempts
// make several repository calls of which only one (the select or the update)
// is to be repeated on 29; a 29 from any other step ends the operation like
// any other failure.  RetryStepLoop lets the attempt say which it is.
#ifndef ZELEX_CLASSES_STEP_RETRY_H
#define ZELEX_CLASSES_STEP_RETRY_H

#include <cstdint>

#include "frame/frame.h"

namespace zelex {

// The outcome of one attempt: its code, and whether a 29 in it came from a
// step that may be repeated.
struct StepResult {
    int32_t rc;
    bool retryable;
};

inline StepResult Retryable(int32_t rc) { return {rc, true}; }
inline StepResult Final(int32_t rc) { return {rc, false}; }

// Runs `attempt()` (returning StepResult) in the shared retry loop.  Returns
// the code of the last attempt; a 29 marked Final ends the loop at once and
// is returned as it is, without the SQL-error trace line.
template <class Attempt>
int32_t RetryStepLoop(QueryResources &res, Attempt &&attempt) {
    bool stopped = false;
    int32_t stop_rc = 0;
    int32_t rc = RetryLoop(res, [&]() -> int32_t {
        StepResult step = attempt();
        if (step.rc == ZELRV_RC_DATABASE && !step.retryable) {
            stopped = true;
            stop_rc = step.rc;
            return ZELRV_RC_OK;  // leaves the loop; the real code is stop_rc
        }
        return step.rc;
    });
    return stopped ? stop_rc : rc;
}

}  // namespace zelex

#endif  // ZELEX_CLASSES_STEP_RETRY_H
