// The self-joining program's join: its own file as the first piece (from
// the record's dataStart up to the record), then "<baseName>.001", ... in
// the working folder; fixed 1 MiB buffers and fixed pauses; the output
// named by the record. Portable: the program's window is behind the view.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/file_info.h"
#include "common/secret_string.h"
#include "engine/job.h"
#include "common/output_name.h"
#include "engine/ui.h"
#include "platform/file_events.h"
#include "platform/platform.h"

constexpr uint32_t kStubBufferBytes = 1048576;

// Accepted when the read gave a valid record (RecordIsValid) whose length
// word is its walk's, the base name is a bare name, the recorded name has a
// form StubOutputName takes and the stream the record places in the own
// file lies before the record.
bool StubRecordAccepted(bool readOk, const FileInfoRecord& record, uint64_t ownFileSize);

// A self-joining program taken as the first piece of its set (the
// command line joins, verifies and describes a set by its program): its
// record read from its end and accepted as the program itself accepts it,
// `piece` opened and positioned where the stream starts (`streamStart`),
// `streamBytes` of the program belonging to the stream.
bool OpenSelfJoiningProgram(const std::string& path, platform::File& piece, FileInfoRecord& record,
                            uint64_t& streamStart, uint64_t& streamBytes);

// Piece `index` of the set whose program is `program`: the recorded base
// name beside the program, BASE.001, ...; 0 is the program itself.
std::optional<std::string> SelfJoiningPieceName(const std::string& program, const FileInfoRecord& record,
                                                int index);

// The file the program writes: for a bare recorded name, one in the working
// folder; for a plain absolute path (X:\folder\name; "/folder/name" where
// '/' is the separator), one in its folder. The file name follows the
// join's name rule (a stand-in, said in its warning, where `rules` cannot
// use the recorded one). None for any other path, or one with a folder
// part the rule would change ("..", ".", ". .", "", a stream colon,
// a device): a recorded folder is used as it stands or not at all.
std::optional<OutputName> StubOutputName(const FileInfoRecord& record, NameRules rules = SystemNameRules());

// The pause taken after every `pauseEvery` bytes of one piece.
struct StubPauses {
    uint64_t pauseEvery = 52428800;  // 50 MiB
    unsigned pauseMs = 750;
    std::function<void(unsigned)> sleep;  // empty: platform::SleepMs
};

// What the worker tells its window.
class IStubJoinView {
public:
    virtual ~IStubJoinView() = default;
    virtual void SetProgressText(const std::string& text) = 0;
};

struct StubJoinResult {
    // Succeeded: the output holds originalSize bytes, is on the disk and has
    // its name; the window reports next.
    JobOutcome outcome = JobOutcome::Succeeded;
    std::string outputPath;
    // Succeeded with a recorded checksum: whether the output matched it.
    bool checksumMatches = true;
    unsigned pauses = 0;  // the fixed pauses taken (not the cipher's)
};

// The whole join, on the worker thread, as the join writes its output:
// under a partial name beside it (taking up the one an interrupted run
// left), synced, verified when the record carries a checksum, and then
// renamed (replacing a file there only when the record allows it).
// Messages go through `prompter` (no owner window): the piece prompt and
// "Aborted" always, the errors only when the record is not silent.
// `events` hears of the writes, syncs and renames (tests).
StubJoinResult StubJoinWorker(const FileInfoRecord& record, const std::string& ownPath,
                              const SecretString& password, IPrompter& prompter, IStubJoinView& view,
                              const StubPauses& pauses = StubPauses(), platform::IFileEvents* events = nullptr);

// Whether the set's recovery index, "<baseName>.par2", lies in the working
// folder or beside the program: only then does a failure mention repairing.
bool StubRecoveryDataBeside(const FileInfoRecord& record, const std::string& ownPath);

// "%d%% Complete" for `produced` of `total` bytes.
std::string StubProgressText(uint64_t produced, uint64_t total);
