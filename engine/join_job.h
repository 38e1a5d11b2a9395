// The join job.
#pragma once

#include <string>

#include "engine/job.h"
#include "engine/ui.h"

struct JoinContext {
    IJoinPageView& page;
    IOptionsView& options;
    IPrompter& prompter;
    IProgressView& progress;
    // Workers that unpack the blocks: 0 for one per core (at most 16).
    unsigned threads = 0;
};

JobOutcome JoinWorker(JoinContext& context);
// Sets the running flag, runs the worker, clears the flag, relabels the
// button "&Join".
JobOutcome JoinThreadEntry(JoinContext& context);

// Walks the set as the join does (missing pieces asked for, password,
// decompression, decryption, trimming) without writing anything, and
// compares the CRC-32 of the rebuilt stream with the recorded one. The
// destination folder is not used.
JobOutcome VerifyWorker(JoinContext& context);
// VerifyWorker between setting and clearing the running flag.
JobOutcome VerifyThreadEntry(JoinContext& context);

// True once the piece at `path` is present (non-empty); false when the user
// gives up at the prompt.
bool WaitForPiece(const std::string& path, IPrompter& prompter);
