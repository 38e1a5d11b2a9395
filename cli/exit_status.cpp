#include "cli/exit_status.h"

int ExitStatusFor(JobOutcome outcome, const PromptRecord& record, bool interrupted) {
    if (interrupted) return kExitAborted;
    if (outcome == JobOutcome::VerifyFailed || record.failureShown) return kExitVerifyFailed;
    // A job may end "silently" after a helper's error message (a destination
    // that is a file); the message decides.
    if (record.errorShown || record.passwordMissing) return kExitError;
    // Refused by the user, whatever the job calls it.
    if (record.declined || record.cancelled) return kExitAborted;
    if (outcome == JobOutcome::Failed) return kExitError;
    if (outcome == JobOutcome::Succeeded) return kExitSuccess;
    return kExitAborted;
}
