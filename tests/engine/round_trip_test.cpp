// Split then join through the two engines, over sizes on each side of the
// buffer, piece and block boundaries: the output is the source, byte for
// byte, and the pieces are the same whatever the number of threads.
// Self-joining sets are read back the way their stub reads them.
#include <filesystem>
#include <map>
#include <optional>

#include "common/file_info.h"
#include "common/piece_names.h"
#include "common/strong_cipher.h"
#include "engine/join/join_stream.h"
#include "engine/cipher/join_key.h"
#include "engine/split_job.h"
#include "tests/engine/split_and_join.h"

namespace {

const Mode kModes[] = {
    {"Plain", false, false, false, false},
    {"Compressed", true, false, false, false},
    {"Encrypted", false, true, false, false},
    {"CompressedEncrypted", true, true, false, false},
    {"KeepExtension", false, false, true, false},
    {"SelfJoining", false, false, false, true},
    {"SelfJoiningCompressed", true, false, false, true},
    {"SelfJoiningCompressedEncrypted", true, true, false, true},
    {"Strong", false, true, false, false, true},
    {"CompressedStrong", true, true, false, false, true},
    {"SelfJoiningStrong", false, true, false, true, true},
    {"SelfJoiningCompressedStrong", true, true, false, true, true},
};

// The modes whose blocks go through the workers.
const Mode kCompressedModes[] = {
    {"Compressed", true, false, false, false},
    {"CompressedEncrypted", true, true, false, false},
    {"SelfJoiningCompressed", true, false, false, true},
    {"SelfJoiningCompressedEncrypted", true, true, false, true},
};

// With the strong cipher's chunk on each side too.
const uint64_t kSizes[] = {0,          1,          kBuffer - 1, kBuffer,          kBuffer + 1,
                           kPiece - 1, kPiece,     kPiece + 1,  kPiece - kStub,   kPiece - kStub + 1,
                           2 * kPiece, 2 * kPiece + kBuffer + 1, strong::kChunkBytes - 1, strong::kChunkBytes,
                           strong::kChunkBytes + 1};

// The stream of a self-joining set, walked as its stub walks it: from the
// executable's dataStart up to its record, then the numbered pieces.
std::optional<std::vector<uint8_t>> ReadSelfJoiningSet(const std::string& exe, const std::string& folder,
                                                       const std::string& password, unsigned workers = 1) {
    RecordScope scope;
    const FileInfoRecord& record = scope.record;
    if (!RecordIsValid(SerializeFileInfo(nullptr, exe, scope.record, false), record)) return std::nullopt;
    const SecretString secret(record.encrypted ? password : std::string());
    const uint64_t exeSize = GetFileSizeByName(exe);
    if (exeSize < uint64_t{record.recordLength} + record.dataStart) return std::nullopt;
    platform::File first;
    uint64_t firstAvailable = exeSize - record.recordLength - record.dataStart;
    if (!first.Open(exe, platform::OpenMode::Read) || !first.Seek(record.dataStart)) return std::nullopt;
    StreamStart start{first, exe, firstAvailable};
    const Cipher* cipher = nullptr;
    JoinKeys keys;
    std::string refusal;
    if (ReadStreamCipher(start, record, cipher, refusal) != JobOutcome::Succeeded ||
        MakeJoinKeys(cipher, secret, record, false, start, nullptr, keys, refusal) != JobOutcome::Succeeded)
        return std::nullopt;
    const StreamFormat format = StreamFormatOf(record);
    StreamDecoder decoder(1048576, format, keys.key.get(), workers);

    std::vector<uint8_t> out;
    // A strong set ends with its end chunk, also when it is empty.
    for (int k = 0; out.size() < record.originalSize || format.OwnChunks(); ++k) {
        if (k > record.pieceCount) return std::nullopt;
        platform::File piece;
        uint64_t available = UINT64_MAX;
        if (k == 0) {
            piece = std::move(first);
            available = firstAvailable;
        } else {
            const auto name = BuildPieceName(folder + platform::kPathSeparator + FixedText(record.baseName), k, true);
            if (!name || !piece.Open(*name, platform::OpenMode::Read)) return std::nullopt;
        }
        for (;;) {
            const ChunkStatus status = decoder.ReadChunk(piece, available);
            if (status == ChunkStatus::End) break;
            if (status != ChunkStatus::Data || !decoder.Decode()) return std::nullopt;
            if (decoder.EndOfSet()) return out.size() == record.originalSize ? std::optional(out) : std::nullopt;
            available -= decoder.Consumed();
            const size_t keep = std::min<uint64_t>(decoder.Length(), record.originalSize - out.size());
            out.insert(out.end(), decoder.Data(), decoder.Data() + keep);
        }
    }
    return out;
}

class RoundTrip : public SplitAndJoin, public ::testing::WithParamInterface<std::tuple<Mode, uint64_t>> {};

TEST_P(RoundTrip, JoinGivesBackTheSource) {
    const Mode& mode = std::get<0>(GetParam());
    const uint64_t size = std::get<1>(GetParam());
    const std::string source = dir.File("clip.mpg");
    const std::vector<uint8_t> data = SampleBytes(size, static_cast<uint32_t>(size));
    WriteWholeFile(source, data);
    options.crcChecksEnabled = true;
    ASSERT_EQ(Split(source, mode), JobOutcome::Succeeded);

    if (mode.selfJoining) {
        const std::string exe = In(pieces, "part.exe");
        const std::vector<uint8_t> exeBytes = ReadWholeFile(exe);
        ASSERT_GE(exeBytes.size(), kStub);
        EXPECT_TRUE(std::equal(exeBytes.begin(), exeBytes.begin() + kStub, TestStub().Data()));
        EXPECT_FALSE(Exists(In(pieces, "part.000")));
        const auto joined = ReadSelfJoiningSet(exe, pieces, kPassword);
        ASSERT_TRUE(joined.has_value());
        EXPECT_TRUE(*joined == data);
        return;
    }

    page.source = In(pieces, mode.keepExtension ? "part-000.mpg" : "part.000");
    prompter.passwords = {kPassword};
    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    EXPECT_TRUE(ReadWholeFile(Output("clip.mpg")) == data);
}

// An exact multiple of the piece size leaves an empty piece past the
// recorded count; a join that deletes its pieces takes that one too.
TEST_F(SplitAndJoin, DeletingThePiecesTakesTheEmptyOneOfAnExactFit) {
    const std::string source = dir.File("clip.mpg");
    const std::vector<uint8_t> data = SampleBytes(2 * kPiece, 5);
    WriteWholeFile(source, data);
    ASSERT_EQ(Split(source, kModes[0]), JobOutcome::Succeeded);
    ASSERT_TRUE(Exists(In(pieces, "part.002")));
    EXPECT_EQ(ReadWholeFile(In(pieces, "part.002")).size(), 0u);

    page.source = In(pieces, "part.000");
    options.deletePiecesAfterJoin = true;
    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    EXPECT_TRUE(ReadWholeFile(Output("clip.mpg")) == data);
    for (const char* name : {"part.000", "part.001", "part.002"}) EXPECT_FALSE(Exists(In(pieces, name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTrip, ::testing::Combine(::testing::ValuesIn(kModes), ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Every file of `folder` by name, with its bytes.
std::map<std::string, std::vector<uint8_t>> FolderContents(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

// Buffer sizes: one block per buffer, and a full block plus a short one.
class ThreadIdentity
    : public SplitAndJoin,
      public ::testing::WithParamInterface<std::tuple<Mode, uint64_t, const char*>> {};

TEST_P(ThreadIdentity, SetsAndJoinsAreTheSameForAnyNumberOfThreads) {
    const Mode& mode = std::get<0>(GetParam());
    const uint64_t size = std::get<1>(GetParam());
    options.bufferSizeText = std::get<2>(GetParam());
    const std::string source = dir.File("clip.mpg");
    const std::vector<uint8_t> data = SampleBytes(size, static_cast<uint32_t>(size) + 5);
    WriteWholeFile(source, data);
    options.crcChecksEnabled = true;

    std::map<unsigned, std::map<std::string, std::vector<uint8_t>>> sets;
    for (unsigned threads : {1u, 2u, 16u}) {
        const std::string folder = dir.File("set" + std::to_string(threads));
        platform::MakeFolder(folder);
        ASSERT_EQ(Split(source, mode, threads, folder), JobOutcome::Succeeded) << threads;
        sets[threads] = FolderContents(folder);
    }
    ASSERT_FALSE(sets[1].empty());
    EXPECT_TRUE(sets[2] == sets[1]) << "2 threads";
    EXPECT_TRUE(sets[16] == sets[1]) << "16 threads";
    if (size == 0) return;

    const std::string folder = dir.File("set1");
    for (unsigned threads : {1u, 16u}) {
        SCOPED_TRACE(threads);
        if (mode.selfJoining) {
            const auto joined = ReadSelfJoiningSet(In(folder, "part.exe"), folder, kPassword, threads);
            ASSERT_TRUE(joined.has_value());
            EXPECT_TRUE(*joined == data);
            continue;
        }
        page.source = In(folder, "part.000");
        prompter.passwords = {kPassword};
        prompter.messages.clear();
        JoinContext context{page, options, prompter, progress, threads};
        page.job.Begin();
        ASSERT_EQ(JoinThreadEntry(context), JobOutcome::Succeeded);
        ExpectJoined();
        EXPECT_TRUE(ReadWholeFile(Output("clip.mpg")) == data);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadIdentity,
                         ::testing::Combine(::testing::ValuesIn(kCompressedModes), ::testing::ValuesIn(kSizes),
                                            ::testing::Values("400", "450")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "_buffer" + std::get<2>(info.param);
                         });

}  // namespace
