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
};

JobOutcome JoinWorker(JoinContext& context);
// Sets the running flag, runs the worker, clears the flag, relabels the
// button "&Join".
JobOutcome JoinThreadEntry(JoinContext& context);

// True once the piece at `path` is present (non-empty); false when the user
// gives up at the prompt.
bool WaitForPiece(const std::string& path, IPrompter& prompter);
