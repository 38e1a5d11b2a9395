// The split job.
#pragma once

#include <string>
#include <vector>

#include "engine/job.h"
#include "engine/job_contexts.h"
#include "engine/recovery/recovery_percent.h"  // the split's recovery option, kMaxRecoveryPercent

JobOutcome SplitWorker(SplitContext& context);
// The worker's entry: the front end has called page.Job().Begin(). Runs the
// worker (unless already stopped), relabels the button "&Split" and ends the
// page's job state; an exception is reported and ends the job as failed.
JobOutcome SplitThreadEntry(SplitContext& context);

// What the split front ends propose. The base name for a source: "S_" and
// the file name of `path` cut before its first '.'.
std::string DefaultBaseName(const std::string& path);

// The removable-media size presets in list order: the Split page shows
// `label`, the command line takes `name`.
struct SizePreset {
    const char* label;
    const char* name;
    const char* sizeText;
    bool unitKb;
};
const std::vector<SizePreset>& SizePresets();
