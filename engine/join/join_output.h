// Where a join may write: a plain file name inside the destination folder,
// never one of the pieces it reads. The join and the self-joining program
// open their output here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "engine/job.h"
#include "engine/join/join_run.h"
#include "common/output_name.h"
#include "platform/file_events.h"
#include "platform/file_identity.h"

// A set as its join names it: the first piece, and piece `index` by
// `pieceName` (index 0 gives the pattern the numbered pieces follow).
struct SetPieces {
    std::string firstPiece;
    int32_t pieceCount = 1;
    std::function<std::optional<std::string>(int)> pieceName;
};

// A set whose pieces are named from its first piece (the join's).
SetPieces PiecesNamedFrom(const std::string& firstPiece, int32_t pieceCount);

// True when `output` is named as the first piece itself or as one of the
// set's pieces, however the folders are spelled. Links and hard links show
// only in the file system: the join compares the files themselves when it
// opens them.
bool OutputIsAPiece(const std::string& output, const SetPieces& set);

// The pieces present now, by identity: the first piece, then each piece of
// the set up to the first that is missing (a set on several disks has only
// some of them here; the rest are checked as they are opened; a count read
// from a damaged record is no loop bound).
std::vector<platform::FileIdentity> PiecesPresent(const SetPieces& set);

// The name a join writes `outputPath` under until it is complete: beside
// it, hidden on POSIX by its leading dot, and carrying the identity of the
// set (name, size, checksum, pieces), so that a later join of the same set
// finds it and no other set takes it.
std::string PartialOutputPath(const std::string& outputPath, const FileInfoRecord& record);

// Opens the output of the join (or the self-joining program) of the set
// `record` describes for files.outputPath: created afresh and exclusively
// under its partial name, or, when `resume` is set (or `ask` is given and
// the user answers Yes) and an earlier join left one, that file as it is,
// to be checked against the stream (files.partial); `events` hears of its
// writes. The partial output is locked (files.lock) until the job ends: a
// second join of it is refused, as is one with another name (a hard link).
// The joined file's name is checked now and again when the partial file
// takes it at the end: never a link, a folder or one of `keep`, and no
// existing file when files.replaceExisting is false. Succeeded, or the
// outcome with `refusal` the text to show (and files.refusalDetail the
// system's reason when the output could not be created); Declined when
// the user cancelled the question.
JobOutcome OpenJoinOutput(JoinFiles& files, const FileInfoRecord& record,
                          const std::vector<platform::FileIdentity>& keep, bool resume,
                          platform::IFileEvents* events, std::string& refusal, IPrompter* ask = nullptr);

// The output of a pass that ended unnamed (still under its partial name),
// opened again and emptied for another pass; what it held of a resumed
// join is forgotten.
bool ReopenEmptyOutput(JoinFiles& files);

// Whether the joined file's name may go to the partial output now: what
// sits there is nothing, or a file that is none of `keep`. Succeeded, or
// the outcome with `refusal` the text to show.
JobOutcome CheckFinalName(JoinFiles& files, const std::vector<platform::FileIdentity>& keep,
                          std::string& refusal);

// The end of every join: the partial output, closed and synced, takes the
// joined file's name (replacing a file there in one step, never one of
// `keep`), and the folder's new name goes to the disk. Succeeded, or the
// outcome with `refusal` the text to show; the partial output then stays.
JobOutcome NameJoinOutput(JoinFiles& files, const std::vector<platform::FileIdentity>& keep,
                          platform::IFileEvents* events, std::string& refusal);
