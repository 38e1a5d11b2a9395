// The exit status of `kelmora`.
#pragma once

#include "cli/terminal_prompter.h"
#include "engine/job.h"

enum ExitStatus {
    kExitSuccess = 0,
    kExitError = 1,      // a message with caption "Error"
    kExitUsage = 2,      // wrong command line
    kExitAborted = 3,    // "Aborted", a declined question, a cancelled prompt, Ctrl+C
    kExitVerifyFailed = 4,  // caption "Failure"
};

// From how the job ended and what the user was shown on the way.
int ExitStatusFor(JobOutcome outcome, const PromptRecord& record, bool interrupted);
