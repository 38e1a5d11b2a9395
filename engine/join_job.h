// The join job.
#pragma once

#include <string>

#include "engine/job.h"
#include "engine/job_contexts.h"

JobOutcome JoinWorker(JoinContext& context);
// The worker's entry: the front end has called page.Job().Begin(). Runs the
// worker (unless already stopped), relabels the button "&Join" and ends the
// page's job state; an exception is reported and ends the job as failed.
JobOutcome JoinThreadEntry(JoinContext& context);

// Walks the set as the join does (missing pieces asked for, password,
// decompression, decryption, trimming) without writing anything, and
// compares the CRC-32 of the rebuilt stream with the recorded one. The
// destination folder is not used.
JobOutcome VerifyWorker(JoinContext& context);
// As JoinThreadEntry, for the verification.
JobOutcome VerifyThreadEntry(JoinContext& context);

// Rebuilds the set's pieces from its recovery data without joining it,
// and says what was rebuilt.
JobOutcome RepairWorker(JoinContext& context);
// As JoinThreadEntry, for the repair.
JobOutcome RepairThreadEntry(JoinContext& context);
