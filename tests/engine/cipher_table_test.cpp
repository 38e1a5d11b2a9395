// Which unit reads a set, by what its record says: the strong one whenever
// its kind is named (its chunks bind the encrypted flag, so a record that
// denies it fails to open rather than being read as plain), the named kind
// of an encrypted set, and none (the bytes as they are) otherwise.
#include <gtest/gtest.h>

#include "engine/cipher/cipher.h"

namespace {

struct TableCase {
    const char* name;
    bool encrypted;
    uint8_t kind;
    bool crc;
    const Cipher* unit;  // expected; null: none
    bool asksPassword;
    bool checksumChecked;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

FileInfoRecord RecordOf(const TableCase& c) {
    FileInfoRecord record;
    InitFileInfo(record);
    record.encrypted = c.encrypted;
    record.cipherKind = c.kind;
    record.crcEnabled = c.crc;
    return record;
}

class CipherTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CipherTable, PicksTheUnitTheRecordAllows) {
    const TableCase& c = GetParam();
    FileInfoRecord record = RecordOf(c);
    EXPECT_EQ(CipherOf(record), c.unit);
    EXPECT_EQ(AsksPassword(record), c.asksPassword);
    EXPECT_EQ(ChecksumChecked(record), c.checksumChecked);
    FreeFileInfo(record);
}

const Cipher* Unit(uint8_t kind) { return CipherOfKind(kind); }

INSTANTIATE_TEST_SUITE_P(
    Table, CipherTable,
    ::testing::Values(TableCase{"PlainSimpleKind", false, kCipherXor, true, nullptr, false, true},
                      TableCase{"PlainBlowfishKind", false, kCipherBlowfish, false, nullptr, false, false},
                      TableCase{"Simple", true, kCipherXor, true, Unit(kCipherXor), true, true},
                      TableCase{"Blowfish", true, kCipherBlowfish, true, Unit(kCipherBlowfish), true, true},
                      TableCase{"Strong", true, kCipherStrong, true, Unit(kCipherStrong), true, false},
                      TableCase{"StrongDenied", false, kCipherStrong, true, Unit(kCipherStrong), true, false},
                      TableCase{"UnknownKind", true, 9, true, nullptr, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CipherTable, EachKindHasItsUnitAndASplitWritesOnlyWhatItCan) {
    for (const uint8_t kind : {kCipherBlowfish, kCipherXor, kCipherStrong}) {
        ASSERT_NE(CipherOfKind(kind), nullptr);
        EXPECT_EQ(CipherOfKind(kind)->Kind(), kind);
    }
    EXPECT_EQ(CipherOfKind(3), nullptr);
    EXPECT_EQ(CipherForSplit(kCipherStrong).Kind(), kCipherStrong);
    EXPECT_EQ(CipherForSplit(kCipherXor).Kind(), kCipherXor);
    // No split writes Blowfish, nor a kind no unit knows: the simple one then.
    EXPECT_EQ(CipherForSplit(kCipherBlowfish).Kind(), kCipherXor);
    EXPECT_EQ(CipherForSplit(200).Kind(), kCipherXor);
    EXPECT_STREQ(CipherOfKind(kCipherStrong)->Name(), "strong");
}

}  // namespace
