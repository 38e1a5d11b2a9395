// How a job ended, for front ends that need more than the messages (the
// command line's exit status). The user has already been told.
#pragma once

enum class JobOutcome {
    Succeeded,     // "Splitting complete." / "Files joined"
    Failed,        // an "Error" message: refused input, a file that failed
    Aborted,       // "Aborted", a declined question, a cancelled prompt
    Stopped,       // the running flag was cleared
    VerifyFailed,  // "Failure": the CRC-32 did not match
};
