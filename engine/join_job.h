// The join job.
#pragma once

#include <string>

#include "engine/job.h"
#include "engine/throttle.h"
#include "engine/ui.h"
#include "platform/file_events.h"
#include "platform/platform.h"

struct JoinContext {
    IJoinPageView& page;
    IOptionsView& options;
    IPrompter& prompter;
    IProgressView& progress;
    // Workers that unpack the blocks: 0 for one per core (at most 16).
    unsigned threads = 0;
    // The sleep of the transfer-rate pauses and of the pause after each
    // Blowfish chunk (null: the platform's).
    Throttle::SleepFunction sleep = nullptr;
    // Told of every write, sync, rename and delete (tests); null in the programs.
    platform::IFileEvents* fileEvents = nullptr;
    // An open stream that takes the joined file instead of a file in the
    // destination folder (the command line's standard output). The join
    // takes it over; the checksum is taken on the way, and no piece is
    // deleted: what reads the stream may still fail.
    platform::File* stream = nullptr;
};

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
