// The split job.
#pragma once

#include <string>
#include <vector>

#include "engine/job.h"
#include "engine/throttle.h"
#include "engine/recovery/recovery_percent.h"  // the split's recovery option, kMaxRecoveryPercent
#include "engine/sfx/sfx_settings.h"
#include "engine/sfx/sfx_writer.h"
#include "engine/ui.h"
#include "platform/file_events.h"
#include "platform/platform.h"

struct SplitContext {
    ISplitPageView& page;
    IOptionsView& options;
    IPrompter& prompter;
    IProgressView& progress;
    const SfxSettings& sfx;
    const IStubImage& stub;
    // Workers that compress the blocks: 0 for one per core (at most 16).
    unsigned threads = 0;
    // The most one buffer allocation may take, as if memory ran out beyond
    // it (0: whatever the system gives).
    size_t bufferLimitBytes = 0;
    // The transfer-rate pauses' sleep (null: the platform's).
    Throttle::SleepFunction sleep = nullptr;
    // Told of every write, sync and delete (tests); null in the programs.
    platform::IFileEvents* fileEvents = nullptr;
    // An open stream to split instead of the page's source file (the
    // command line's standard input): read to its end, so by size only and
    // never self-joining; its length, piece count and checksum go into the
    // record when it ends.
    platform::File* stream = nullptr;
    // The file name the record gives the stream.
    std::string streamName = {};
};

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
