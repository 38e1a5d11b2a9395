// A resumed join: whatever an interrupted join (or the crash that ended
// it) left in the partial output, the result is the file one uninterrupted
// join writes; the bytes already there are not written again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "engine/join/join_output.h"
#include "engine/job_report.h"
#include "tests/engine/join/join_fixture.h"
#include "tests/support/file_event_log.h"

namespace {

struct SetKind {
    const char* name;
    bool compressed;
    bool encrypted;
    uint8_t cipherKind;
    bool crc;
};

const SetKind kSetKinds[] = {
    {"Plain", false, false, kCipherXor, false},
    {"PlainWithChecksum", false, false, kCipherXor, true},
    {"Compressed", true, false, kCipherXor, true},
    {"Xor", false, true, kCipherXor, false},
    {"CompressedXor", true, true, kCipherXor, true},
    {"Blowfish", false, true, kCipherBlowfish, true},
};

// What the partial output holds when the join starts again, made from the
// file's bytes.
struct LeftOver {
    const char* name;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> make;
    bool nothingToWrite;  // it already holds the whole file (and perhaps more)
};

std::vector<uint8_t> Head(const std::vector<uint8_t>& data, size_t n) {
    return std::vector<uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
}

const LeftOver kLeftOvers[] = {
    {"Empty", [](const std::vector<uint8_t>&) { return std::vector<uint8_t>(); }, false},
    {"CutInsideAChunk", [](const std::vector<uint8_t>& d) { return Head(d, 123457); }, false},
    {"CutAtAPieceEnd", [](const std::vector<uint8_t>& d) { return Head(d, 300000); }, false},
    {"TheWholeFile", [](const std::vector<uint8_t>& d) { return d; }, true},
    {"LongerThanTheFile",
     [](const std::vector<uint8_t>& d) {
         std::vector<uint8_t> more = d;
         more.insert(more.end(), 5000, 0xA5);
         return more;
     },
     true},  // only cut
    // Delayed allocation after a power cut: the size survived, the last
    // blocks came back as zeros.
    {"ZerosAtTheTail",
     [](const std::vector<uint8_t>& d) {
         std::vector<uint8_t> left = Head(d, 700001);
         std::fill(left.end() - 60000, left.end(), uint8_t{0});
         return left;
     },
     false},
    {"AByteWrongInside",
     [](const std::vector<uint8_t>& d) {
         std::vector<uint8_t> left = Head(d, 900000);
         left[300001] ^= 0x40;
         return left;
     },
     false},
    {"AnotherFilesBytes", [](const std::vector<uint8_t>&) { return SampleBytes(500000, 99); }, false},
};

class JoinResume : public JoinTest, public ::testing::WithParamInterface<std::tuple<SetKind, LeftOver>> {
public:
    void TestBody() override {}
};

// The partial name the job uses for this set (it carries the set's identity).
std::string PartialNameFor(const PieceSet& set, const std::string& output) {
    FileInfoRecord record;
    platform::File first;
    EXPECT_TRUE(first.Open(set.First(), platform::OpenMode::Read));
    EXPECT_TRUE(SerializeFileInfo(&first, set.First(), record, false, RecordTexts::Skip));
    return PartialOutputPath(output, record);
}

TEST_P(JoinResume, GivesTheUninterruptedResult) {
    const SetKind& kind = std::get<0>(GetParam());
    const LeftOver& left = std::get<1>(GetParam());
    PieceSetPlan plan;
    plan.data = SampleBytes(1000003, 51);
    plan.compressed = kind.compressed;
    plan.encrypted = kind.encrypted;
    plan.cipherKind = kind.cipherKind;
    plan.password = "resume";
    plan.crc = kind.crc;
    plan.blockBytes = 100000;
    plan.pieceBytes = kind.compressed ? 1 : 300000;  // compressed: one block per piece
    const PieceSet set = Write(plan);
    const std::string partial = PartialNameFor(set, Output());
    WriteWholeFile(partial, left.make(plan.data));
    prompter.passwords = {"resume"};
    page.resume = true;
    FileEventLog log;
    fileEvents = &log;

    ASSERT_EQ(Join(), JobOutcome::Succeeded) << log.Describe(out);
    ExpectJoined();
    EXPECT_TRUE(ReadWholeFile(Output()) == plan.data);
    EXPECT_FALSE(Exists(partial));
    const bool wrote = std::any_of(log.events.begin(), log.events.end(),
                                   [](const FileEvent& e) { return e.kind == FileEvent::Kind::Write; });
    EXPECT_EQ(wrote, !left.nothingToWrite) << log.Describe(out);
}

INSTANTIATE_TEST_SUITE_P(Table, JoinResume, ::testing::Combine(::testing::ValuesIn(kSetKinds), ::testing::ValuesIn(kLeftOvers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The joined file's name keeps what it held until the very end, and a
// partial output of another set is no business of this join.
TEST_F(JoinTest, TheOldFileStaysUntilTheNewOneIsComplete) {
    PieceSetPlan plan;
    plan.data = SampleBytes(900000, 53);
    plan.pieceBytes = 400000;
    Write(plan);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteWholeFile(Output(), old);
    const std::string other = In(out, ".original.bin.00000000.partial");
    WriteWholeFile(other, {1, 2, 3});
    bool oldSeen = false;
    class Watcher : public FakeProgress {
    public:
        std::function<void(uint32_t)> onPosition;
        void SetPosition(uint32_t p) override {
            FakeProgress::SetPosition(p);
            onPosition(p);
        }
    } watcher;
    watcher.onPosition = [&](uint32_t p) {
        if (p > 0 && p < 900000) oldSeen = ReadWholeFile(Output()) == old;
    };

    ASSERT_EQ(Join(watcher), JobOutcome::Succeeded);
    EXPECT_TRUE(oldSeen);
    EXPECT_EQ(ReadWholeFile(Output()), plan.data);
    EXPECT_EQ(ReadWholeFile(other), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PartialOutputName, HiddenBesideTheFileAndFitForTheFileSystem) {
    FileInfoRecord a;
    InitFileInfo(a);
    SetFixedText(a.originalName, "movie.mkv");
    a.originalSize = 1000;
    a.pieceCount = 2;
    FileInfoRecord b;
    InitFileInfo(b);
    SetFixedText(b.originalName, "movie.mkv");
    b.originalSize = 1001;
    b.pieceCount = 2;
    const std::string folder = std::string("dest") + platform::kPathSeparator;
    const std::string pa = PartialOutputPath(folder + "movie.mkv", a);
    EXPECT_EQ(pa.rfind(folder + ".movie.mkv.", 0), 0u) << pa;
    EXPECT_NE(pa, PartialOutputPath(folder + "movie.mkv", b)) << "another set, another name";
    EXPECT_EQ(pa, PartialOutputPath(folder + "movie.mkv", a));

    // A name at the file systems' limit still gets a partial name within it,
    // cut whole characters at a time.
    std::string longName;
    while (longName.size() < 250) longName += "\xC3\xA9";  // é
    const std::string partial = PartialOutputPath(folder + longName, a);
    const std::string partialName = partial.substr(folder.size());
    EXPECT_LE(partialName.size(), 255u);
    EXPECT_EQ(partialName[0], '.');
    const size_t kept = partialName.size() - 1 - std::string(".00000000.partial").size();
    EXPECT_EQ(kept % 2, 0u) << "no half character before the suffix";
    EXPECT_EQ(partialName.compare(1, kept, longName, 0, kept), 0);
}

}  // namespace
