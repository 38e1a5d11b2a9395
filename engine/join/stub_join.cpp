#include "engine/join/stub_join.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "common/paths.h"
#include "common/piece_names.h"
#include "common/text_rule.h"
#include "engine/cipher/join_key.h"
#include "engine/job_report.h"
#include "engine/join/join_end.h"
#include "engine/join/join_output.h"
#include "engine/join/join_run.h"
#include "engine/join/join_stream.h"
#include "common/output_name.h"
#include "engine/job_contexts.h"
#include "engine/messages.h"
#include "engine/throttle.h"
#include "engine/worker_pool.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

namespace {

// The file name of numbered piece `index` of a self-joining set: from the
// recorded base name, under the join's stand-in where this system cannot
// use it (a set made where it could).
std::optional<std::string> StubPieceFileName(const FileInfoRecord& record, int index) {
    const auto name = BuildPieceName(TextFromStored(FixedText(record.baseName)).text, index, true);
    if (!name) return name;
    return OutputNameFor(*name).name;
}

// The folder parts of a recorded path: none the join's name rule would
// change (an empty part, dots only, a character or a device the rules
// forbid), so that no part climbs out of a folder, names a stream or
// resolves elsewhere.
bool FolderPartsKept(const std::string& parts, NameRules rules) {
    size_t start = 0;
    for (;;) {
        const size_t end = parts.find_first_of("/\\", start);
        if (OutputNameFor(parts.substr(start, end - start), rules).replaced) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// The program's walk over its set, on the join's loop: numbered pieces from
// the base name in the working folder, fixed pauses, its own progress text,
// errors unless silent, and no end steps of the join's (the window verifies).
class Walk : public IPieceWalk {
public:
    Walk(const FileInfoRecord& record, const std::string& ownPath, IPrompter& prompter, IStubJoinView& view,
         const StubPauses& pauses, platform::IFileEvents* events)
        : m_record(record), m_ownPath(ownPath), m_prompter(prompter), m_view(view), m_pauses(pauses),
          m_events(events) {}

    StubJoinResult Run(const SecretString& password);

    bool Running() const override { return true; }
    std::optional<std::string> PieceName(int index) const override { return StubPieceFileName(m_record, index); }
    void ChunkRead(int index, uint64_t pieceBytes, uint64_t, uint64_t) override;
    void ChunkWritten(uint64_t written) override {
        if (!m_silent) m_view.SetProgressText(StubProgressText(written, m_record.originalSize));
    }
    void PauseAfterBlowfishChunk() override { Sleep(Throttle::kBlowfishChunkPauseMs); }
    JobOutcome Fail(const std::string& text, JobOutcome outcome) override {
        if (!m_silent) ShowJobError(m_prompter, text, outcome);
        return outcome;
    }
    JobOutcome End(uint32_t) override;

private:
    StubJoinResult Refuse(const std::string& text, JobOutcome outcome);
    // One walk over the stream with `key`; its outcome in m_result.
    bool OpenOwnStream();
    void Pass(CipherKey* key);
    JobOutcome OpenOutput(const std::string& output, const SetPieces& set);
    void Sleep(unsigned milliseconds);

    const FileInfoRecord& m_record;
    const std::string& m_ownPath;
    IPrompter& m_prompter;
    IStubJoinView& m_view;
    const StubPauses& m_pauses;
    platform::IFileEvents* m_events;
    std::vector<platform::FileIdentity> m_keep;  // the program and its pieces
    const bool m_silent = m_record.silentJoin != 0;
    JoinFiles m_files;
    StubJoinResult m_result;
    int m_pausedPiece = -1;  // the piece the pause mark belongs to
    uint64_t m_pauseMark = 0;
};

StubJoinResult Walk::Refuse(const std::string& text, JobOutcome outcome) {
    m_files.output.Close();
    m_result.outcome = Fail(text, outcome);
    return m_result;
}

// The recorded output, opened as the join opens its own: under its partial
// name (a run that was cut short is taken up), never through a link, never
// over the program itself or a piece beside it.
JobOutcome Walk::OpenOutput(const std::string& output, const SetPieces& set) {
    m_keep = PiecesPresent(set);
    // An empty file of that name is a leftover, not data to keep; a file
    // with data goes only when the record says so, and only when the joined
    // one takes its name at the end.
    uint64_t size = 0;
    if (m_record.overwriteExisting == 0 && platform::FindFileSize(output, size) && size != 0)
        return Refuse(PathMessage(msg::kStubOutputExistsFormat, output), JobOutcome::RefusedInput).outcome;
    m_files.outputPath = output;
    std::string refusal;
    const JobOutcome opened = OpenJoinOutput(m_files, m_record, m_keep, true, m_events, refusal);
    if (opened != JobOutcome::Succeeded) return Refuse(refusal, opened).outcome;
    return JobOutcome::Succeeded;
}

StubJoinResult Walk::Run(const SecretString& password) {
    const std::optional<OutputName> name = StubOutputName(m_record);
    if (!name) return Refuse(msg::kStubBadRecord, JobOutcome::DamagedSet);
    const std::string& output = name->name;
    m_result.outputPath = output;
    if (name->replaced && !m_silent) {
        m_prompter.Message(PathMessage(msg::kJoinNameReplacedFormat, paths::FileName(output)), msg::kWarning,
                           kStyleOk | kIconWarning);
    }
    const SetPieces set{m_ownPath, m_record.pieceCount, [this](int index) { return PieceName(index); }};
    if (OutputIsAPiece(output, set)) return Refuse(msg::kJoinOutputIsPiece, JobOutcome::RefusedInput);

    // The stream lies between the program image and the record.
    const uint64_t ownSize = GetFileSizeByName(m_ownPath);
    if (ownSize < m_record.recordLength || ownSize - m_record.recordLength < m_record.dataStart)
        return Refuse(msg::kJoinDamaged, JobOutcome::DamagedSet);
    m_files.firstPiecePath = m_ownPath;
    m_files.firstPieceBytes = ownSize - m_record.recordLength - m_record.dataStart;
    if (!OpenOwnStream()) return m_result;

    // As the join does, and before the output exists: the cipher the
    // stream allows, the stored form's key (a wrong one said now where the
    // key tells), and where the checksum tells, the other form's next.
    StreamStart start{m_files.piece, m_ownPath, m_files.firstPieceBytes};
    const Cipher* cipher = nullptr;
    std::string refusal;
    JobOutcome step = ReadStreamCipher(start, m_record, cipher, refusal);
    JoinKeys keys;
    if (step == JobOutcome::Succeeded) step = MakeJoinKeys(cipher, password, m_record, true, start, nullptr, keys, refusal);
    if (step != JobOutcome::Succeeded) return Refuse(refusal, step);
    if (OpenOutput(output, set) != JobOutcome::Succeeded) return m_result;

    m_files.holdMismatch = keys.otherForm.has_value();
    Pass(keys.key.get());
    if (!m_files.mismatchHeld) return m_result;
    m_files.holdMismatch = m_files.mismatchHeld = false;
    m_files.read.clear();
    if (!ReopenEmptyOutput(m_files)) return Refuse(msg::kJoinWriteFailed, JobOutcome::WriteFailed);
    if (!OpenOwnStream()) return m_result;
    const std::unique_ptr<CipherKey> otherKey = OtherFormKey(cipher, keys, m_record, start);
    Pass(otherKey.get());
    return m_result;
}

// The program's own file, at the start of its share of the stream.
bool Walk::OpenOwnStream() {
    if (m_files.piece.Open(m_ownPath, platform::OpenMode::Read) && m_files.piece.Seek(m_record.dataStart)) return true;
    Refuse(PathMessage(msg::kJoinPieceNotOpenedFormat, m_ownPath), JobOutcome::ReadFailed);
    return false;
}

// One walk over the pieces with `key`, from where the program's own file
// stands.
void Walk::Pass(CipherKey* key) {
    // No exceptions here (the program is built without them): the decoder
    // says when its buffers cannot be had.
    const std::unique_ptr<StreamDecoder> decoder =
        MakeStreamDecoder(kStubBufferBytes, StreamFormatOf(m_record), key, WorkerCount(0));
    if (!decoder) {
        Refuse(msg::kJoinNoMemory, JobOutcome::Failed);
        return;
    }
    m_result.outcome = WalkPieces(*this, m_prompter, m_record, kStubBufferBytes, *decoder, m_files);
}

// The fixed pause, after every `pauseEvery` bytes of one piece.
void Walk::ChunkRead(int index, uint64_t pieceBytes, uint64_t, uint64_t) {
    if (index != m_pausedPiece) {
        m_pausedPiece = index;
        m_pauseMark = m_pauses.pauseEvery;
    }
    if (pieceBytes > m_pauseMark) {
        m_pauseMark += m_pauses.pauseEvery;
        ++m_result.pauses;
        Sleep(m_pauses.pauseMs);
    }
}

// The join's end steps but the deletion (the window reports), never over
// the program or a piece.
JobOutcome Walk::End(uint32_t) {
    m_files.piece.Close();
    m_view.SetProgressText(msg::kStubVerifying);
    JoinEndSteps steps;
    steps.events = m_events;
    for (const ReadPiece& piece : m_files.read) m_keep.push_back(piece.identity);
    const JoinEnd end = FinishJoinOutput(m_files, m_record, 0, m_keep, steps);
    m_result.checksumMatches = end.matches;
    // A failed check replaced nothing: the joined bytes are where it kept them.
    if (end.keptAsPartial) m_result.outputPath = m_files.partialPath;
    if (end.outcome != JobOutcome::Succeeded && !m_files.mismatchHeld) return Fail(end.refusal, end.outcome);
    return end.outcome;
}

void Walk::Sleep(unsigned milliseconds) {
    if (m_pauses.sleep) {
        m_pauses.sleep(milliseconds);
    } else {
        platform::SleepMs(milliseconds);
    }
}

}  // namespace

bool StubRecordAccepted(bool readOk, const FileInfoRecord& record, uint64_t ownFileSize) {
    if (!RecordIsValid(readOk, record) || record.recordLength != StoredRecordLength(record)) return false;
    // The pieces are looked for in the working folder only.
    if (FixedText(record.baseName).find_first_of("/\\") != std::string::npos) return false;
    if (!StubOutputName(record)) return false;
    return ownFileSize >= record.recordLength && ownFileSize - record.recordLength >= record.dataStart;
}

bool OpenSelfJoiningProgram(const std::string& path, platform::File& piece, FileInfoRecord& record,
                            uint64_t& streamStart, uint64_t& streamBytes) {
    FreeFileInfo(record);
    InitFileInfo(record);
    uint64_t size = 0;
    if (!piece.Open(path, platform::OpenMode::Read) || !piece.QuerySize(size)) return false;
    const bool read = SerializeFileInfo(nullptr, path, record, false, RecordTexts::Skip);
    if (!StubRecordAccepted(read, record, size)) return false;
    streamStart = record.dataStart;
    streamBytes = size - record.recordLength - record.dataStart;
    return piece.Seek(streamStart);
}

std::optional<std::string> SelfJoiningPieceName(const std::string& program, const FileInfoRecord& record,
                                                int index) {
    if (index == 0) return program;
    const auto name = StubPieceFileName(record, index);
    if (!name) return name;
    return paths::Join(paths::Folder(program), *name);
}

std::optional<OutputName> StubOutputName(const FileInfoRecord& record, NameRules rules) {
    // Read whole before it is taken apart: a trail byte of a double-byte
    // page can look like a separator.
    const ReadText read = TextFromStored(FixedText(record.originalName));
    const std::string& text = read.text;
    const size_t last = text.find_last_of("/\\");
    std::string folder;  // with its separator, as recorded
    if (last != std::string::npos) {
        // X:\folder\name, a Windows path, by Windows' rules; "/folder/name"
        // where '/' is the separator.
        const char drive = static_cast<char>(text[0] | 0x20);
        const bool driveAbsolute = text.size() > 3 && drive >= 'a' && drive <= 'z' && text[1] == ':' &&
                                   (text[2] == '\\' || text[2] == '/');
        const bool rootAbsolute = platform::kPathSeparator == '/' && text[0] == '/';
        if (driveAbsolute) {
            if (last > 2 && !FolderPartsKept(text.substr(3, last - 3), NameRules::Windows)) return std::nullopt;
        } else if (rootAbsolute) {
            if (last > 0 && !FolderPartsKept(text.substr(1, last - 1), rules)) return std::nullopt;
        } else {
            return std::nullopt;
        }
        folder = text.substr(0, last + 1);
    }
    // The file name, a recorded path's too, is the join's to say.
    OutputName name = OutputNameFor(text.substr(folder.size()), rules);
    name.replaced = name.replaced || !read.exact;
    name.name = folder + name.name;
    return name;
}

bool StubRecoveryDataBeside(const FileInfoRecord& record, const std::string& ownPath) {
    const std::string index = TextFromStored(FixedText(record.baseName)).text + ".par2";
    // The numbered pieces are looked for in the working folder; the split
    // wrote the recovery files beside the program.
    return GetFileSizeByName(index) != 0 || GetFileSizeByName(paths::Join(paths::Folder(ownPath), index)) != 0;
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
                              const StubPauses& pauses, platform::IFileEvents* events) {
    Walk walk(record, ownPath, prompter, view, pauses, events);
    return walk.Run(password);
}
