#include "engine/join/stream_start.h"

#include <algorithm>

#include "common/strong_cipher.h"
#include "engine/job_report.h"
#include "engine/join/join_stream.h"
#include "engine/messages.h"

JobOutcome CheckStreamStart(platform::File& piece, const std::string& pieceName, uint64_t available,
                            const FileInfoRecord& record, std::string& refusal) {
    uint64_t offset = 0;
    if (!piece.QueryPosition(offset)) {
        refusal = PathMessage(msg::kJoinPieceNotOpenedFormat, pieceName);
        return JobOutcome::ReadFailed;
    }
    // A strong set's own reader checks its header as it opens the stream.
    if (IsSealed(record)) return JobOutcome::Succeeded;
    strong::HeaderBytes start{};
    const size_t want = static_cast<size_t>(std::min<uint64_t>(start.size(), available));
    const size_t got = piece.Read(start.data(), want);
    if (piece.ReadFailed() || !piece.Seek(offset)) {
        refusal = PathMessage(msg::kJoinPieceNotOpenedFormat, pieceName);
        return JobOutcome::ReadFailed;
    }
    if (got == start.size() && strong::IsHeader(start)) {
        refusal = DamagedAtMessage(pieceName, offset);
        return JobOutcome::DamagedSet;
    }
    return JobOutcome::Succeeded;
}
