// The join's piece loop and end steps, once the start steps have opened the
// first piece (positioned behind its record) and the output.
#pragma once

#include <string>
#include <vector>

#include "common/file_info.h"
#include "engine/join_job.h"
#include "engine/join_stream.h"
#include "engine/settings.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

// A piece this join opened, as it was when opened: only such files are
// deleted afterwards.
struct ReadPiece {
    std::string path;
    platform::FileIdentity identity;
};

struct JoinFiles {
    std::string firstPiecePath;
    std::string outputPath;
    platform::File piece;   // the first piece, just behind the record
    platform::File output;  // created or truncated; not opened when verifying
    platform::FileIdentity outputIdentity;
    std::vector<ReadPiece> read;  // the first piece and every piece opened after it
    // Verify only: the rebuilt stream goes into a CRC-32, nothing is written.
    bool verifyOnly = false;
};

JobOutcome RunPieceLoop(JoinContext& context, const FileInfoRecord& record, const BufferAndRate& buffer,
                        StreamDecoder& decoder, JoinFiles& files);
