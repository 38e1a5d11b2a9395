// What a strongly encrypted set shows to those who read it without the
// password: the record names the kind and always carries a checksum, the
// stream starts with the header and shows neither the data nor the
// password, and a reader that knows only the kinds 0 and 1 ends in its own
// failure, never in a joined file.
#include <lzo/lzo1x.h>

#include "common/strong_cipher.h"
#include "tests/engine/split/split_test_fixture.h"

namespace {

constexpr char kPassword[] = "correct horse";

enum class OlderJoin { Joined, ChecksumDiffers, Damaged };

// An older program's join, written from the format alone: the record, then
// the stream of every piece; LZO blocks when compressed; kind 1 the
// repeating XOR of the password, kind 0 never written here, any other kind
// the bytes as they are; trimmed to the size and checked by the checksum.
OlderJoin JoinAsAnOlderReader(const std::vector<std::vector<uint8_t>>& pieces, const std::string& password,
                              std::vector<uint8_t>& out) {
    const StoredRecord record = ParseRecord(pieces.at(0));
    std::vector<uint8_t> stream(pieces[0].begin() + static_cast<std::ptrdiff_t>(record.bytesRead), pieces[0].end());
    for (size_t k = 1; k < pieces.size(); ++k) stream.insert(stream.end(), pieces[k].begin(), pieces[k].end());
    out.clear();
    if (record.compressed) {
        for (size_t at = 0; at < stream.size() && out.size() < record.originalSize;) {
            if (stream.size() - at < 8) return OlderJoin::Damaged;
            const uint32_t packed = Le32(stream, at);
            if (packed == 0 || packed > 435267 || packed > stream.size() - at - 8) return OlderJoin::Damaged;
            std::vector<uint8_t> block(409600);
            lzo_uint length = block.size();
            if (lzo1x_decompress_safe(stream.data() + at + 8, packed, block.data(), &length, nullptr) != LZO_E_OK)
                return OlderJoin::Damaged;
            out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
            at += 8 + packed;
        }
    } else {
        out = stream;
    }
    if (record.encrypted && record.cipherKind == 1)
        for (size_t i = 0; i < out.size(); ++i) out[i] ^= static_cast<uint8_t>(password[i % password.size()]);
    out.resize(std::min<size_t>(out.size(), record.originalSize));
    if (record.crcEnabled && ReferenceCrc32(out) != record.originalCrc) return OlderJoin::ChecksumDiffers;
    return OlderJoin::Joined;
}

struct OlderCase {
    const char* name;
    bool strong;
    bool compress;
    bool crcDisabled;  // as the Options page says
    OlderJoin expected;
};

void PrintTo(const OlderCase& c, std::ostream* os) { *os << c.name; }

const OlderCase kOlderCases[] = {
    {"SimpleJoins", false, false, false, OlderJoin::Joined},
    {"SimpleCompressedJoins", false, true, false, OlderJoin::Joined},
    {"StrongFailsItsChecksum", true, false, false, OlderJoin::ChecksumDiffers},
    {"StrongWithoutChecksumAskedStillFails", true, false, true, OlderJoin::ChecksumDiffers},
    {"StrongCompressedFailsItsFirstBlock", true, true, true, OlderJoin::Damaged},
};

class OlderReader : public SplitHarness, public ::testing::WithParamInterface<OlderCase> {};

TEST_P(OlderReader, NeverJoinsAStrongSet) {
    const OlderCase& c = GetParam();
    const std::vector<uint8_t> source = MakeSource(1200000);
    page.encrypt = true;
    page.password = kPassword;
    page.compress = c.compress;
    options.cipher = c.strong ? kCipherStrong : kCipherXor;
    options.crcChecksEnabled = !c.crcDisabled;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);

    std::vector<std::vector<uint8_t>> pieces;
    for (const std::string& name : OutFiles()) pieces.push_back(ReadOut(name));
    const StoredRecord record = ParseRecord(pieces.at(0));
    EXPECT_EQ(record.cipherKind, c.strong ? 2 : 1);
    EXPECT_EQ(record.encrypted, 1);
    if (c.strong) {
        // A checksum, whatever was asked, that an older reader fails and
        // that tells nothing of the source.
        EXPECT_EQ(record.crcEnabled, 1);
        EXPECT_NE(record.originalCrc, ReferenceCrc32(source));
        EXPECT_EQ(std::string(pieces[0].begin() + kEmptyRecordLength, pieces[0].begin() + kEmptyRecordLength + 8),
                  std::string("KMRAEAD\x01", 8));
    }
    std::vector<uint8_t> joined;
    EXPECT_EQ(JoinAsAnOlderReader(pieces, kPassword, joined), c.expected);
    if (c.expected == OlderJoin::Joined) EXPECT_TRUE(joined == source);
}

INSTANTIATE_TEST_SUITE_P(Table, OlderReader, ::testing::ValuesIn(kOlderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// By number, never more pieces than asked (and recorded), however the
// chunks fall; as with any set by number, rounding may make one fewer.
class StrongByNumber : public SplitHarness, public ::testing::WithParamInterface<std::tuple<int, size_t>> {};

TEST_P(StrongByNumber, MakesTheCountAsked) {
    const int count = std::get<0>(GetParam());
    MakeSource(std::get<1>(GetParam()));
    page.bySize = false;
    page.sizeOrCount = std::to_string(count);
    page.encrypt = true;
    page.password = kPassword;
    options.cipher = kCipherStrong;
    options.bufferFollows = true;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_LE(OutFiles().size(), static_cast<size_t>(count));
    EXPECT_GE(OutFiles().size() + 1, static_cast<size_t>(count));
    EXPECT_EQ(ParseRecord(ReadOut("part.000")).pieceCount, count);
}

INSTANTIATE_TEST_SUITE_P(Table, StrongByNumber,
                         ::testing::Combine(::testing::Values(2, 3, 7), ::testing::Values(3000000, 3 * 65536 * 7)));

// Zeros under the simple cipher are the password over and over; under the
// strong one nothing of the data or the password shows.
TEST_F(SplitHarness, StrongSetShowsNeitherDataNorPassword) {
    std::vector<uint8_t> source(300000, 0);
    const std::string marker = "a line of text that would show in clear";
    std::copy(marker.begin(), marker.end(), source.begin() + 1000);
    WriteWholeFile(page.source, source);
    page.encrypt = true;
    page.password = kPassword;
    options.cipher = kCipherStrong;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    const std::vector<uint8_t> piece = ReadOut("part.000");
    const std::string stream(piece.begin() + kEmptyRecordLength, piece.end());
    EXPECT_EQ(stream.find(kPassword), std::string::npos);
    EXPECT_EQ(stream.find(marker), std::string::npos);
    EXPECT_EQ(stream.find(std::string(16, '\0')), std::string::npos);
    EXPECT_EQ(piece.size(), kEmptyRecordLength + strong::kHeaderBytes +
                                (300000 / strong::kChunkBytes + 1) * strong::kChunkOverhead + 300000 +
                                strong::kChunkOverhead)
        << "the header, the chunks of one buffer, the end chunk";
}

}  // namespace
