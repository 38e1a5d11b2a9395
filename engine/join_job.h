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
// The worker's entry: the front end has called page.Job().Begin(). Runs the
// worker (unless already stopped), relabels the button "&Join" and ends the
// page's job state; an exception is reported and ends the job as failed.
JobOutcome JoinThreadEntry(JoinContext& context);

// True once the piece at `path` is present (non-empty); false when the user
// gives up at the prompt.
bool WaitForPiece(const std::string& path, IPrompter& prompter);
