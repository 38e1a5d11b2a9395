// What a front end hands a job: the views it talks through and the few
// settings that are not on a page. The jobs' entries (join_job.h,
// split_job.h) take these; the jobs' insides read them here, so that
// nothing inside the engine includes an entry.
#pragma once

#include <cstddef>
#include <string>

#include "engine/sfx/sfx_settings.h"
#include "engine/sfx/sfx_writer.h"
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
