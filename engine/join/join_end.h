// The end steps every join of a set to a file takes once the stream is
// rebuilt (the join's and the self-joining program's): the output goes to
// the disk, is checked against the recorded checksum and takes its name.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "engine/job.h"
#include "engine/join/join_run.h"
#include "platform/file_events.h"
#include "platform/file_identity.h"

// What the program that walks the set hears of the end steps, and gives them.
struct JoinEndSteps {
    std::function<void()> onDisk;     // the output is synced and closed
    std::function<void()> verifying;  // its checksum is read back now
    std::function<void()> verified;   // ... and has been
    // A stop ends the read-back (the join's; the program cannot be stopped).
    const std::atomic<bool>* running = nullptr;
    platform::IFileEvents* events = nullptr;
};

struct JoinEnd {
    // Succeeded: on the disk, checked and named (a stream: on its way).
    // Stopped during the read-back; VerifyFailed held unnamed for the
    // password's other form (files.mismatchHeld); otherwise `refusal` says
    // what went wrong.
    JobOutcome outcome = JobOutcome::Succeeded;
    bool matches = true;  // the recorded checksum matched (or none is recorded)
    // A failed check found a file of the output's name: that file keeps its
    // bytes, the joined ones stay (shown) under the partial name.
    bool keptAsPartial = false;
    std::string refusal;
};

// The output (finished, flushed, synced and closed) is checked when the
// record carries a checksum: a stream's by `streamCrc`, the running CRC-32
// of what it took, a file's by reading it back. A mismatch is held when the
// join tries the other form next (files.holdMismatch); otherwise the
// output takes its name, verified or not, as a join always left it, never
// over one of `keep`, and a failed one never over any file.
JoinEnd FinishJoinOutput(JoinFiles& files, const FileInfoRecord& record, uint32_t streamCrc,
                         const std::vector<platform::FileIdentity>& keep, const JoinEndSteps& steps);
