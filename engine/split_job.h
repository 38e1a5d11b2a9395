// The split job.
#pragma once

#include "engine/job.h"
#include "engine/ui.h"
#include "sfx/sfx_settings.h"
#include "sfx/sfx_writer.h"

struct SplitContext {
    ISplitPageView& page;
    IOptionsView& options;
    IPrompter& prompter;
    IProgressView& progress;
    const SfxSettings& sfx;
    const IStubImage& stub;
    // Workers that compress the blocks: 0 for one per core (at most 16).
    unsigned threads = 0;
};

JobOutcome SplitWorker(SplitContext& context);
// Sets the running flag, runs the worker, clears the flag, relabels the
// button "&Split".
JobOutcome SplitThreadEntry(SplitContext& context);
