#include "sfx/stub/stub_join.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "common/paths.h"
#include "common/piece_names.h"
#include "engine/job_report.h"
#include "engine/join_job.h"
#include "engine/output_name.h"
#include "engine/join_stream.h"
#include "engine/worker_pool.h"
#include "engine/messages.h"
#include "engine/path_message.h"
#include "engine/worker_pool.h"
#include "engine/throttle.h"
#include "platform/platform.h"

namespace {

uint64_t RecordLengthOfTexts(const FileInfoRecord& record) {
    return uint64_t{kEmptyRecordLength} + record.licenseTitle.length + record.licenseText.length +
           record.commentTitle.length + record.commentText.length + record.autorunCommand.length;
}

// Truncating the output must not destroy a numbered piece still to be read.
bool OutputIsANumberedPiece(const FileInfoRecord& record, const std::string& output) {
    for (int32_t k = 1; k <= std::max(record.pieceCount, 1); ++k) {
        const auto name = BuildPieceName(record.baseName, k, true);
        if (name && paths::SameSpelling(*name, output)) return true;
    }
    return false;
}

class Walk {
public:
    Walk(const FileInfoRecord& record, const std::string& ownPath, IPrompter& prompter, IStubJoinView& view,
         const StubPauses& pauses)
        : m_record(record), m_ownPath(ownPath), m_prompter(prompter), m_view(view), m_pauses(pauses) {}

    StubJoinResult Run(const SecretString& password);

private:
    StubJoinResult Fail(StubJoinEnd end, const std::string& text);
    bool OpenPiece(int k, platform::File& piece, uint64_t& dataLength, StubJoinResult& failure);
    StubJoinEnd CopyPiece(platform::File& piece, uint64_t dataLength, StreamDecoder& decoder);
    void Pause();
    void Sleep(unsigned milliseconds);

    const FileInfoRecord& m_record;
    const std::string& m_ownPath;
    IPrompter& m_prompter;
    IStubJoinView& m_view;
    const StubPauses& m_pauses;
    const bool m_silent = m_record.silentJoin != 0;
    const bool m_blowfish = m_record.encrypted != 0 && m_record.cipherKind == kCipherBlowfish;
    platform::File m_output;
    StubJoinResult m_result;
    uint64_t m_produced = 0;  // after unpacking, before trimming
};

StubJoinResult Walk::Fail(StubJoinEnd end, const std::string& text) {
    m_output.Close();
    if (!m_silent) ShowJobError(m_prompter, text);
    m_result.end = end;
    return m_result;
}

StubJoinResult Walk::Run(const SecretString& password) {
    const std::string output = StubOutputPath(m_record);
    m_result.outputPath = output;
    if (output.empty()) return Fail(StubJoinEnd::Refused, msg::kJoinBadOutputName);
    if (OutputIsANumberedPiece(m_record, output)) return Fail(StubJoinEnd::Refused, msg::kJoinOutputIsPiece);

    if (m_record.overwriteExisting != 0) {
        platform::RemoveFile(output);  // a failure shows when it is created
    } else {
        // An empty file of that name is a leftover, not data to keep.
        uint64_t size = 0;
        if (platform::FindFileSize(output, size) && size != 0)
            return Fail(StubJoinEnd::OutputExists, PathMessage(msg::kStubOutputExistsFormat, output));
    }
    if (!m_output.Open(output, platform::OpenMode::WriteTruncate))
        return Fail(StubJoinEnd::NotOpened, PathMessage(msg::kStubOutputNotCreatedFormat, output));

    std::unique_ptr<StreamDecoder> decoder;
    try {
        decoder = std::make_unique<StreamDecoder>(kStubBufferBytes, StreamFormatOf(m_record), password,
                                                  WorkerCount(0));
    } catch (const std::bad_alloc&) {
        return Fail(StubJoinEnd::NoMemory, msg::kJoinNoMemory);
    }

    for (int k = 0;; ++k) {
        platform::File piece;
        uint64_t dataLength = 0;
        StubJoinResult failure;
        if (!OpenPiece(k, piece, dataLength, failure)) return failure;
        const StubJoinEnd end = CopyPiece(piece, dataLength, *decoder);
        piece.Close();
        switch (end) {
            case StubJoinEnd::Joined: break;
            case StubJoinEnd::Damaged: return Fail(end, msg::kJoinDamaged);
            case StubJoinEnd::ReadFailed: return Fail(end, msg::kJoinReadFailed);
            default: return Fail(StubJoinEnd::WriteFailed, msg::kJoinWriteFailed);
        }
        if (m_produced >= m_record.originalSize) break;
    }
    decoder.reset();
    m_view.SetProgressText(msg::kStubVerifying);
    if (!m_output.Close()) return Fail(StubJoinEnd::WriteFailed, msg::kJoinWriteFailed);
    m_result.end = StubJoinEnd::Joined;
    return m_result;
}

bool Walk::OpenPiece(int k, platform::File& piece, uint64_t& dataLength, StubJoinResult& failure) {
    if (k == 0) {
        // The stream lies between the program image and the record.
        const uint64_t ownSize = GetFileSizeByName(m_ownPath);
        const uint64_t recordLength = m_record.recordLength;
        if (ownSize < recordLength || ownSize - recordLength < m_record.dataStart) {
            failure = Fail(StubJoinEnd::Damaged, msg::kJoinDamaged);
            return false;
        }
        dataLength = ownSize - recordLength - m_record.dataStart;
        if (!piece.Open(m_ownPath, platform::OpenMode::Read) || !piece.Seek(m_record.dataStart)) {
            failure = Fail(StubJoinEnd::NotOpened, PathMessage(msg::kJoinPieceNotOpenedFormat, m_ownPath));
            return false;
        }
        return true;
    }
    const auto name = BuildPieceName(m_record.baseName, k, true);
    if (!name) {
        failure = Fail(StubJoinEnd::Refused, msg::kJoinPieceNameTooLong);
        return false;
    }
    if (!WaitForPiece(*name, m_prompter)) {
        m_output.Close();
        ShowAborted(m_prompter);
        m_result.end = StubJoinEnd::Aborted;
        failure = m_result;
        return false;
    }
    dataLength = GetFileSizeByName(*name);
    if (!piece.Open(*name, platform::OpenMode::Read)) {
        failure = Fail(StubJoinEnd::NotOpened, PathMessage(msg::kJoinPieceNotOpenedFormat, *name));
        return false;
    }
    return true;
}

StubJoinEnd Walk::CopyPiece(platform::File& piece, uint64_t dataLength, StreamDecoder& decoder) {
    uint64_t position = 0;
    uint64_t pauseMark = m_pauses.pauseEvery;
    while (position < dataLength) {
        const ChunkStatus status = decoder.ReadChunk(piece, dataLength - position);
        if (status == ChunkStatus::ReadFailed) return StubJoinEnd::ReadFailed;
        // Nothing where the piece's length promised data: it shrank or is cut.
        if (status != ChunkStatus::Data) return StubJoinEnd::Damaged;
        position += decoder.Consumed();
        if (!decoder.Decode()) return StubJoinEnd::Damaged;
        if (m_blowfish) Sleep(Throttle::kBlowfishChunkPauseMs);

        const uint64_t before = m_produced;
        m_produced += decoder.Length();
        const uint64_t wanted = m_record.originalSize > before ? m_record.originalSize - before : 0;
        const uint64_t count = std::min<uint64_t>(decoder.Length(), wanted);
        if (count > 0 && !m_output.Write(decoder.Data(), static_cast<size_t>(count))) return StubJoinEnd::WriteFailed;
        if (!m_silent) m_view.SetProgressText(StubProgressText(m_produced, m_record.originalSize));
        if (position > pauseMark) {
            pauseMark += m_pauses.pauseEvery;
            Pause();
        }
    }
    return StubJoinEnd::Joined;
}

void Walk::Pause() {
    ++m_result.pauses;
    Sleep(m_pauses.pauseMs);
}

void Walk::Sleep(unsigned milliseconds) {
    if (m_pauses.sleep) {
        m_pauses.sleep(milliseconds);
    } else {
        platform::SleepMs(milliseconds);
    }
}

}  // namespace

bool StubRecordAccepted(const FileInfoRecord& record, uint64_t ownFileSize) {
    if (std::memcmp(record.signature, RECORD_SIGNATURE, kSignatureCompareBytes) != 0) return false;
    if (record.pieceCount < 1) return false;
    if (record.recordLength != RecordLengthOfTexts(record)) return false;
    return ownFileSize >= record.recordLength && ownFileSize - record.recordLength >= record.dataStart;
}

std::string StubOutputPath(const FileInfoRecord& record) {
    const std::string recorded(record.originalName, strnlen(record.originalName, kFixedTextBytes));
    // A recorded path (the set's extract path) is used as it stands; its
    // file name must still be one.
    if (!PlainOutputName(recorded)) return std::string();
    return recorded;
}

std::string StubProgressText(uint64_t produced, uint64_t total) {
    const int percent =
        total == 0 ? 100 : static_cast<int>(static_cast<double>(produced) / static_cast<double>(total) * 100.0);
    // "%d%% Complete" without the printf family, which this small program
    // would otherwise carry only for this.
    std::string format = msg::kStubProgressFormat;
    format.replace(format.find("%d%%"), 4, std::to_string(percent) + "%");
    return format;
}

StubJoinResult StubJoinWorker(const FileInfoRecord& record, const std::string& ownPath,
                              const SecretString& password, IPrompter& prompter, IStubJoinView& view,
                              const StubPauses& pauses) {
    Walk walk(record, ownPath, prompter, view, pauses);
    return walk.Run(password);
}
