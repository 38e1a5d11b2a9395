// Recovery files as written and read back, and the reader against damaged
// and hostile ones: what does not verify or does not fit the file and the
// format's limits is left out, and the rest is still found.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/md5.h"
#include "common/par2/creator.h"
#include "common/par2/gf16.h"
#include "common/par2/packet_reader.h"
#include "common/par2/packets.h"
#include "platform/platform.h"
#include "tests/support/forged_recovery.h"
#include "tests/support/platform_seams.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace par2;
using Bytes = std::vector<uint8_t>;

struct SmallSet {
    TempDir dir;
    std::vector<std::string> paths;
    Bytes index, volume;  // BASE.par2 and BASE.vol0+1.par2
    SmallSet() {
        const size_t sizes[] = {5000, 4096, 3};
        for (size_t i = 0; i < std::size(sizes); ++i) {
            paths.push_back(dir.File("s.00" + std::to_string(i)));
            WriteWholeFile(paths.back(), SampleBytes(sizes[i], static_cast<uint32_t>(i + 20)));
        }
        CreateRequest request;
        request.paths = paths;
        request.basePath = dir.File("s");
        request.sliceSize = 1024;
        request.recoveryCount = 3;
        request.creator = "test";
        EXPECT_EQ(CreateRecoveryFiles(request, {}, nullptr).status, CreateStatus::Done);
        index = ReadWholeFile(dir.File("s.par2"));
        volume = ReadWholeFile(dir.File("s.vol0+1.par2"));
    }
};

std::vector<RecoverySet> Read(const std::vector<Bytes>& files) {
    PacketReader reader;
    for (size_t i = 0; i < files.size(); ++i) reader.AddBytes("f" + std::to_string(i), files[i].data(), files[i].size());
    return reader.CompleteSets();
}

// Offsets of every packet of a file, by type.
std::vector<std::pair<size_t, std::string>> PacketsOf(const Bytes& file) {
    std::vector<std::pair<size_t, std::string>> packets;
    for (size_t at = 0; at + kPacketHeaderBytes <= file.size();) {
        const uint64_t length = LoadLittleEndian<uint64_t>(file.data() + at + 8);
        packets.emplace_back(at, std::string(reinterpret_cast<const char*>(file.data() + at + 48), 16));
        at += static_cast<size_t>(length);
    }
    return packets;
}

size_t FindPacket(const Bytes& file, const PacketType& type) {
    for (const auto& [at, t] : PacketsOf(file))
        if (std::memcmp(t.data(), type.data(), 16) == 0) return at;
    return file.size();
}

// Makes a packet's hash match its (changed) bytes again, as a forger would.
void Rehash(Bytes& file, size_t at) {
    const uint64_t length = LoadLittleEndian<uint64_t>(file.data() + at + 8);
    const Md5Digest hash = Md5(file.data() + at + 32, static_cast<size_t>(length - 32));
    std::memcpy(file.data() + at + 16, hash.data(), 16);
}

TEST(RecoveryFiles, ReadBackAsWritten) {
    SmallSet s;
    const std::vector<RecoverySet> sets = Read({s.index, s.volume});
    ASSERT_EQ(sets.size(), 1u);
    const RecoverySet& set = sets[0];
    EXPECT_EQ(set.sliceSize, 1024u);
    ASSERT_EQ(set.files.size(), 3u);
    EXPECT_EQ(set.InputSliceCount(), 5u + 4u + 1u);
    EXPECT_EQ(set.recovery.size(), 1u);  // the index holds none, this volume one
    EXPECT_EQ(set.recovery[0].exponent, 0u);
    for (const ProtectedFile& file : set.files) EXPECT_EQ(file.name.rfind("s.00", 0), 0u) << file.name;
    // Each file the same set on its own: every one carries the description.
    EXPECT_EQ(Read({s.volume}).size(), 1u);
}

struct Damage {
    const char* name;
    std::function<void(Bytes& index)> apply;
    bool indexAloneComplete;  // the set is still read from the damaged index
};

std::vector<Damage> Damages() {
    return {
        {"ByteFlippedInTheMainPacket", [](Bytes& f) { f[FindPacket(f, kMainPacket) + 70] ^= 1; }, false},
        {"TruncatedInTheLastChecksums", [](Bytes& f) { f.resize(FindPacket(f, kCreatorPacket) - 10); }, false},
        {"CreatorCutOff", [](Bytes& f) { f.resize(FindPacket(f, kCreatorPacket) + 20); }, true},
        {"GarbageBeforeAndBetween",
         [](Bytes& f) {
             const Bytes noise = SampleBytes(777, 3);
             f.insert(f.begin() + static_cast<long>(FindPacket(f, kSliceChecksumPacket)), noise.begin(), noise.end());
             f.insert(f.begin(), noise.begin(), noise.end());
         },
         true},
        {"HugeLengthField",
         [](Bytes& f) { StoreLittleEndian<uint64_t>(f.data() + FindPacket(f, kCreatorPacket) + 8, ~uint64_t(0) - 3); },
         true},
        {"LengthNotAMultipleOfFour",
         [](Bytes& f) {
             const size_t at = FindPacket(f, kMainPacket);
             StoreLittleEndian<uint64_t>(f.data() + at + 8, LoadLittleEndian<uint64_t>(f.data() + at + 8) + 1);
         },
         false},
        // Forged packets whose hashes match but whose contents lie.
        {"MainPacketClaimsFourBillionFiles",
         [](Bytes& f) {
             const size_t at = FindPacket(f, kMainPacket);
             StoreLittleEndian<uint32_t>(f.data() + at + 64 + 8, 0xFFFFFFFF);
             Rehash(f, at);
         },
         false},
        {"SliceSizeNotAMultipleOfFour",
         [](Bytes& f) {
             const size_t at = FindPacket(f, kMainPacket);
             StoreLittleEndian<uint64_t>(f.data() + at + 64, 1023);
             Rehash(f, at);
         },
         false},
        {"ChecksumsForFewerSlicesThanTheLength",
         [](Bytes& f) {
             const size_t at = FindPacket(f, kFileDescriptionPacket);
             StoreLittleEndian<uint64_t>(f.data() + at + 64 + 48, 1u << 30);
             Rehash(f, at);
         },
         false},
    };
}

class ReaderDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ReaderDamage, TakesOnlyWhatVerifiesAndFitsAndStillFindsTheRest) {
    SmallSet s;
    Bytes index = s.index;
    GetParam().apply(index);
    EXPECT_EQ(Read({index}).size(), GetParam().indexAloneComplete ? 1u : 0u);
    // The good volume supplies what the damaged index lost, unless the
    // forgery took the set's place: then the volume's copy stands.
    const std::vector<RecoverySet> both = Read({index, s.volume});
    ASSERT_GE(both.size(), 1u);
    size_t withRecovery = 0;
    for (const RecoverySet& set : both) {
        EXPECT_LE(set.InputSliceCount(), kMaxInputSlices);
        withRecovery += set.recovery.size();
    }
    EXPECT_EQ(withRecovery, 1u);
    // The same bytes read from a file through the reader's window.
    const std::string path = s.dir.File("damaged.par2");
    WriteWholeFile(path, index);
    PacketReader fromFile;
    ASSERT_TRUE(fromFile.AddFile(path));
    EXPECT_EQ(fromFile.CompleteSets().size(), GetParam().indexAloneComplete ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderDamage, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(RecoveryFiles, ARecoverySliceOfTheWrongLengthDoesNotCount) {
    SmallSet s;
    Bytes volume = s.volume;
    const size_t at = FindPacket(volume, kRecoverySlicePacket);
    // A slice 4 bytes short, made consistent: length, hash, and the rest moved up.
    const uint64_t length = LoadLittleEndian<uint64_t>(volume.data() + at + 8);
    volume.erase(volume.begin() + static_cast<long>(at + length - 4), volume.begin() + static_cast<long>(at + length));
    StoreLittleEndian<uint64_t>(volume.data() + at + 8, length - 4);
    Rehash(volume, at);
    const std::vector<RecoverySet> sets = Read({s.index, volume});
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(sets[0].recovery.empty());
}

// PAR2 creators write an empty file its description and no checksums (it
// has no slices): the set is whole without them.
TEST(RecoveryFiles, AnEmptyFileNeedsNoChecksumPacket) {
    TempDir dir;
    WriteWholeFile(dir.File("s.000"), SampleBytes(5000, 3));
    WriteWholeFile(dir.File("s.001"), {});
    ForgedRecovery forged;
    forged.sliceSize = 1024;
    forged.paths = {dir.File("s.000"), dir.File("s.001")};
    forged.checksumsForEmptyFiles = false;
    const std::vector<RecoverySet> sets = Read({ForgeRecoveryFile(forged)});
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].files.size(), 2u);
    EXPECT_EQ(sets[0].InputSliceCount(), 5u);
    // A file with bytes still needs its checksums.
    forged.paths = {dir.File("s.000")};
    forged.checksumsForEmptyFiles = true;
    std::vector<uint8_t> bytes = ForgeRecoveryFile(forged);
    const size_t at = FindPacket(bytes, kSliceChecksumPacket);
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + LoadLittleEndian<uint64_t>(bytes.data() + at + 8)));
    EXPECT_TRUE(Read({bytes}).empty());
}

TEST(RecoveryFileNames, AreThoseOfPar2) {
    const auto names = [](uint32_t count) {
        std::vector<std::string> out;
        for (const RecoveryFileName& n : RecoveryFileNames("b", count)) out.push_back(n.path);
        return out;
    };
    EXPECT_EQ(names(1), (std::vector<std::string>{"b.par2", "b.vol0+1.par2"}));
    EXPECT_EQ(names(7), (std::vector<std::string>{"b.par2", "b.vol0+1.par2", "b.vol1+2.par2", "b.vol3+4.par2"}));
    EXPECT_EQ(names(40), (std::vector<std::string>{"b.par2", "b.vol00+01.par2", "b.vol01+02.par2", "b.vol03+04.par2",
                                                   "b.vol07+08.par2", "b.vol15+16.par2", "b.vol31+09.par2"}));
    EXPECT_EQ(names(100).back(), "b.vol063+037.par2");
}

struct SliceCase {
    uint64_t piece, total;
};

class SliceSizes : public ::testing::TestWithParam<SliceCase> {};

// A piece is whole slices with less than a slice of slack at its end (so
// losing it costs what it must), within the format's slice count.
TEST_P(SliceSizes, CutEachPieceIntoWholeSlices) {
    const SliceCase c = GetParam();
    const uint64_t slice = ChooseSliceSize(c.piece, c.total);
    EXPECT_EQ(slice % 4, 0u);
    const uint64_t perPiece = SlicesFor(c.piece, slice);
    EXPECT_LT(perPiece * slice - c.piece, std::max<uint64_t>(perPiece * 4, 4)) << slice;
    EXPECT_LE(SlicesFor(c.total, slice) + c.total / c.piece, kMaxInputSlices);
}

INSTANTIATE_TEST_SUITE_P(Sets, SliceSizes,
                         ::testing::Values(SliceCase{104857600, 1073741824}, SliceCase{1382400, 734003200},
                                           SliceCase{512000, 3000000}, SliceCase{1000, 50000},
                                           SliceCase{4194304000, 40ull << 30}, SliceCase{333336, 1000000},
                                           SliceCase{65536 * 3 + 2, 1ull << 30}));

class CreateFailures : public ::testing::Test {
protected:
    void TearDown() override { platform::InjectWriteFaultForTesting("", 0); }
};

// A failed write or a Stop leaves no recovery file behind and the pieces as
// they were.
TEST_F(CreateFailures, LeaveNoRecoveryFilesAndThePiecesUntouched) {
    for (int run = 0; run < 2; ++run) {
        TempDir dir;
        const std::string piece = dir.File("p.000");
        const Bytes bytes = SampleBytes(300000, 1);
        WriteWholeFile(piece, bytes);
        CreateRequest request;
        request.paths = {piece};
        request.basePath = dir.File("p");
        request.sliceSize = 4096;
        request.recoveryCount = 20;
        std::atomic<bool> running{true};
        CoderLimits limits;
        limits.running = &running;
        CreateResult result;
        if (run == 0) {
            platform::InjectWriteFaultForTesting("vol03+04.par2", 10000);
            result = CreateRecoveryFiles(request, limits, nullptr);
            EXPECT_EQ(result.status, CreateStatus::WriteFailed);
            EXPECT_NE(result.path.find("vol03+04.par2"), std::string::npos) << result.path;
        } else {
            result = CreateRecoveryFiles(request, limits, [&](uint64_t done, uint64_t) {
                if (done > 100000) running = false;
            });
            EXPECT_EQ(result.status, CreateStatus::Stopped);
        }
        EXPECT_EQ(platform::ListFolderFiles(dir.Path()), std::vector<std::string>{"p.000"});
        EXPECT_EQ(ReadWholeFile(piece), bytes);
    }
}

}  // namespace
