/*
 * Checks the password XOR stream and Blowfish against results obtained by other means. The XOR
 * code is compared with a plain byte loop, the Blowfish start tables with digits of pi computed
 * here in fixed point, and the block cipher with published vectors and round trips. Random input
 * comes from generators with fixed seeds, so a failure repeats on the next run. Later Blowfish
 * tests take their keys from password digests, then cover padding, the limit on key length and the
 * exact error messages.
 */
#include "common/ciphers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/blowfish_tables.h"
#include "common/md5.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Two digits make one byte, so "4EF9" gives 0x4E, 0xF9. The loop condition i + 1 < size drops an
// odd last digit instead of reading past the end; a pair that does not start with a hex digit
// makes std::stoul throw.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Keeps the low byte of each generator output. The standard fixes the sequence of mt19937, so one
// seed gives the same bytes on every platform.
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

// ---- XOR ----------------------------------------------------------------

// The cipher's definition, one byte at a time.
unsigned ReferenceXor(unsigned position, const std::string& password, uint8_t* buffer, size_t length) {
    // The position must start below password.size(), since it is used as an index before the wrap
    // is tested.
    for (size_t i = 0; i < length; ++i) {
        buffer[i] ^= static_cast<uint8_t>(password[position]);
        if (++position == password.size()) position = 0;
    }
    // The position of the next byte's password character, which lets a further call continue the
    // same stream.
    return position;
}

// One call and its outcome: the position is where in the password the first byte starts, and next
// is the position the call must return.
struct XorCase {
    const char* password;
    unsigned position;
    Bytes input;
    Bytes expected;
    unsigned next;
};

TEST(XorCipher, CombinesThePasswordRepeatedFromThePosition) {
    // Zero input makes the output the key stream itself. With "abc" from position 2, four bytes
    // use positions 2, 0, 1, 2 and so read "cabc", and the position then wraps to 0.
    const XorCase cases[] = {
        {"ab", 0, Bytes(6, 0), FromText("ababab"), 0},
        {"ab", 1, Bytes(3, 0), FromText("bab"), 0},
        {"abc", 0, Bytes(4, 0), FromText("abca"), 1},
        {"abc", 2, Bytes(4, 0), FromText("cabc"), 0},
        {"x", 0, {0x00, 0x01, 0x78, 0xFF}, {0x78, 0x79, 0x00, 0x87}, 0},
        {"abc", 1, {}, {}, 1},
    };
    for (const XorCase& c : cases) {
        Bytes buffer = c.input;
        EXPECT_EQ(XorCipherApply(c.position, c.password, buffer.data(), buffer.size()), c.next) << c.password;
        EXPECT_EQ(buffer, c.expected) << c.password;
        // XOR undoes itself, but only when the second pass starts from the same position as the
        // first, hence c.position and not the returned value.
        XorCipherApply(c.position, c.password, buffer.data(), buffer.size());
        EXPECT_EQ(buffer, c.input) << c.password << ": a second pass restores the input";
    }
}

// With a single character each advance reaches the password's end at once, so the position wraps
// to 0 after every byte, whatever the length.
TEST(XorCipher, OnePasswordCharacterKeepsThePositionAtZero) {
    Bytes buffer = RandomBytes(5000, 1);
    const Bytes original = buffer;
    EXPECT_EQ(XorCipherApply(0, "K", buffer.data(), buffer.size()), 0u);
    for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], original[i] ^ 'K') << i;
}

TEST(XorCipher, SplitCallsCarryingThePositionEqualOneCall) {
    const Bytes input = RandomBytes(7, 2);
    Bytes whole = input;
    XorCipherApply(0, "pqrst", whole.data(), whole.size());
    Bytes split = input;
    // Three bytes leave the position at 3, so the second call starts with the fourth character,
    // "s". Starting it at 0 again would give different bytes.
    const unsigned position = XorCipherApply(0, "pqrst", split.data(), 3);
    XorCipherApply(position, "pqrst", split.data() + 3, 4);
    EXPECT_EQ(split, whole);

    // The same over a stream long enough for the word-wise path, cut at
    // uneven places.
    const std::string password = "Seven-7";
    const Bytes big = RandomBytes(100000, 3);
    Bytes expected = big;
    ReferenceXor(0, password, expected.data(), expected.size());
    Bytes pieces = big;
    unsigned at = 0;
    std::mt19937 gen(4);
    for (size_t done = 0; done < pieces.size();) {
        // The piece length can be 0, so empty calls in mid-stream are covered as well; they must
        // hand the position back unchanged.
        const size_t n = std::min<size_t>(pieces.size() - done, gen() % 9000);
        at = XorCipherApply(at, password.c_str(), pieces.data() + done, n);
        done += n;
    }
    EXPECT_EQ(pieces, expected);
    // The position is the total length modulo the password length: 100000 % 7 = 5, however the
    // pieces were cut.
    EXPECT_EQ(at, big.size() % password.size());
}

TEST(XorCipher, WordWisePathMatchesTheByteLoop) {
    const Bytes source = RandomBytes(80000, 5);
    for (size_t keyLength : {1, 2, 3, 5, 7, 8, 16, 31, 32, 33, 64, 97, 99}) {
        std::string password;
        // The characters run from '!' (33) to 'z' (122), so no zero byte cuts the C string short.
        // As 37 and 90 share no factor, the first 90 characters all differ, and a key stream that
        // is off by a few places shows up in the output.
        for (size_t i = 0; i < keyLength; ++i) password += static_cast<char>('!' + (i * 37) % 90);
        // A multiple of both the password length and 32, so at this distance the password and a
        // 32-byte step line up again. For 5 characters it is 160, and the lengths below then
        // include 319, 320, 321 and 813.
        const size_t period = keyLength * 32;  // at least the stream's period
        for (size_t length : {size_t(0), size_t(1), size_t(31), size_t(33), size_t(63), size_t(64), size_t(65),
                              2 * period - 1, 2 * period, 2 * period + 1, 5 * period + 13, size_t(70000)}) {
            for (unsigned position : {0u, 1u, unsigned(keyLength / 2), unsigned(keyLength - 1)}) {
                // The fixed position 1 does not exist in a password of one character; the cipher
                // takes only positions inside the password.
                if (position >= keyLength) continue;
                for (size_t align = 0; align < 4; ++align) {
                    Bytes fast(source.begin() + align, source.begin() + align + length);
                    Bytes slow = fast;
                    const unsigned fastNext = XorCipherApply(position, password.c_str(), fast.data(), length);
                    const unsigned slowNext = ReferenceXor(position, password, slow.data(), length);
                    ASSERT_EQ(fastNext, slowNext) << keyLength << "/" << length << "/" << position;
                    ASSERT_EQ(fast, slow) << keyLength << "/" << length << "/" << position << "/" << align;
                }
            }
        }
    }
}

// ---- Blowfish -------------------------------------------------------------

// Hexadecimal digits of pi after the point, 32 bits a word, from Machin's
// formula pi = 16 atan(1/5) - 4 atan(1/239) in fixed point.
class FixedPoint {
public:
    // Starts at zero. Word i of the fraction has the weight 2^(-32 i), so more words mean more
    // binary digits of precision.
    explicit FixedPoint(size_t fractionWords) : m_words(fractionWords + 1, 0) {}
    static FixedPoint One(size_t fractionWords) {
        FixedPoint one(fractionWords);
        one.m_words[0] = 1;
        return one;
    }
    // True once a series term has become smaller than the last fraction word can hold, which is
    // what ends the series.
    bool IsZero() const {
        for (uint32_t w : m_words)
            if (w != 0) return false;
        return true;
    }
    // Long division by a nonzero d from the most significant word down. The rest stays below d, so
    // rest * 2^32 + w divided by d always fits 32 bits. One divided by 5 gives an integer word 0
    // with rest 1, then 0x33333333 with rest 1 in each fraction word. What is left after the last
    // word is dropped.
    void Divide(uint32_t d) {
        uint64_t rest = 0;
        for (uint32_t& w : m_words) {
            const uint64_t cur = rest << 32 | w;
            w = static_cast<uint32_t>(cur / d);
            rest = cur % d;
        }
    }
    // Runs from the least significant word up so that the carry moves towards the integer part. A
    // product of two 32-bit values plus a 32-bit carry cannot exceed 64 bits. A carry out of word
    // 0 would be lost, so the result must stay below 2^32.
    void Multiply(uint32_t m) {
        uint64_t carry = 0;
        for (size_t i = m_words.size(); i-- > 0;) {
            const uint64_t cur = uint64_t(m_words[i]) * m + carry;
            m_words[i] = static_cast<uint32_t>(cur);
            carry = cur >> 32;
        }
    }
    // Adds or subtracts word by word from the low end. Both numbers need the same word count,
    // because o is indexed by this object's size.
    void Add(const FixedPoint& o, bool subtract) {
        int64_t carry = 0;
        for (size_t i = m_words.size(); i-- > 0;) {
            int64_t cur = int64_t(m_words[i]) + (subtract ? -int64_t(o.m_words[i]) : int64_t(o.m_words[i])) + carry;
            // A negative sum borrows one from the next higher word, and the cast keeps it modulo
            // 2^32: 0 - 1 stores 0xFFFFFFFF and passes on -1.
            carry = cur < 0 ? -1 : cur >> 32;
            m_words[i] = static_cast<uint32_t>(cur);
        }
    }
    uint32_t Word(size_t i) const { return m_words[i]; }

private:
    std::vector<uint32_t> m_words;  // [0] the integer part, then the fraction
};

// Sums atan(1/x) = 1/x - 1/(3x^3) + 1/(5x^5) - ... until the power of 1/x is zero at this
// precision. x must be above 1 for the terms to shrink, and x * x must fit 32 bits; 239 * 239 =
// 57121 does.
FixedPoint ArctanOfInverse(uint32_t x, size_t words) {
    FixedPoint term = FixedPoint::One(words);
    term.Divide(x);
    FixedPoint sum = term;
    for (uint32_t k = 1; !term.IsZero(); ++k) {
        term.Divide(x * x);
        // The division by 2k + 1 is done on a copy, because term has to remain the pure power of
        // 1/x for the next step. Odd k are the subtracted terms.
        FixedPoint part = term;
        part.Divide(2 * k + 1);
        sum.Add(part, k % 2 == 1);
    }
    return sum;
}

std::vector<uint32_t> PiFractionWords(size_t count) {
    // Each truncated division can lose a little in the last word, and multiplying by 16 enlarges
    // that loss. For 1042 words the longer series takes about 7200 steps, so the error stays far
    // inside the two extra words.
    const size_t words = count + 2;  // guard words absorb the rounding of the series
    FixedPoint pi = ArctanOfInverse(5, words);
    pi.Multiply(16);
    FixedPoint small = ArctanOfInverse(239, words);
    small.Multiply(4);
    pi.Add(small, true);
    EXPECT_EQ(pi.Word(0), 3u);
    std::vector<uint32_t> out;
    // Starts at 1 to leave out the integer part, the 3 checked above.
    for (size_t i = 1; i <= count; ++i) out.push_back(pi.Word(i));
    return out;
}

TEST(BlowfishTables, AreTheHexDigitsOfPi) {
    EXPECT_EQ(kBlowfishInitP[0], 0x243F6A88u);
    EXPECT_EQ(kBlowfishInitP[17], 0x8979FB1Bu);
    EXPECT_EQ(kBlowfishInitS[0][0], 0xD1310BA6u);
    EXPECT_EQ(kBlowfishInitS[3][255], 0x3AC372E6u);

    // The tables take the digits in one run: 18 words for P, then 256 for each of the four S
    // boxes. The last entry, S[3][255], is thus word 18 + 768 + 255 = 1041, the final one of the
    // 1042 computed.
    const std::vector<uint32_t> digits = PiFractionWords(18 + 4 * 256);
    for (size_t i = 0; i < 18; ++i) ASSERT_EQ(kBlowfishInitP[i], digits[i]) << "P" << i;
    for (size_t box = 0; box < 4; ++box)
        for (size_t i = 0; i < 256; ++i)
            ASSERT_EQ(kBlowfishInitS[box][i], digits[18 + 256 * box + i]) << "S" << box << "[" << i << "]";
}

// Key, plaintext and expected ciphertext as hex text, decoded with FromHex when the test runs.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published ECB test vectors (halves big-endian), 8-byte keys.
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
};

// Published vectors for key lengths 1 to 24: prefixes of one key, one
// plaintext.
const char kLongKey[] = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
const char kLongKeyPlain[] = "FEDCBA9876543210";
// Entry n - 1 belongs to the key made of the first n bytes of kLongKey, always with the plaintext
// kLongKeyPlain.
const char* const kByKeyLength[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
    "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
    "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
    "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// Encrypts in place, compares, then decrypts the same buffer. The second check therefore runs on
// the ciphertext just produced and shows that the two directions undo each other under one key
// schedule.
void ExpectVector(const Bytes& key, const Bytes& plain, const Bytes& cipher, const std::string& what) {
    const BlowfishKey k = BlowfishSetKey(key.data(), key.size());
    Bytes buffer = plain;
    BlowfishEncryptBlocks(k, buffer.data(), buffer.size());
    EXPECT_EQ(buffer, cipher) << what;
    BlowfishDecryptBlocks(k, buffer.data(), buffer.size());
    EXPECT_EQ(buffer, plain) << what;
}

TEST(Blowfish, ReproducesThePublishedVectors) {
    for (const Vector& v : kEcbVectors) ExpectVector(FromHex(v.key), FromHex(v.plain), FromHex(v.cipher), v.key);
    const Bytes longKey = FromHex(kLongKey);
    for (size_t n = 1; n <= 24; ++n) {
        ExpectVector(Bytes(longKey.begin(), longKey.begin() + n), FromHex(kLongKeyPlain), FromHex(kByKeyLength[n - 1]),
                     "key length " + std::to_string(n));
    }
}

// The block functions for a single block take the halves as integers, so this ties them to the
// byte form: the bytes 01 23 45 67 are the left half 0x01234567. The numbers are those of the
// matching entry in kEcbVectors.
TEST(Blowfish, BlockHalvesAreBigEndian) {
    const Bytes key = FromHex("FEDCBA9876543210");
    const BlowfishKey k = BlowfishSetKey(key.data(), key.size());
    uint32_t left = 0x01234567, right = 0x89ABCDEF;
    BlowfishEncryptBlock(k, left, right);
    EXPECT_EQ(left, 0x0ACEAB0Fu);
    EXPECT_EQ(right, 0xC6A0A28Du);
    BlowfishDecryptBlock(k, left, right);
    EXPECT_EQ(left, 0x01234567u);
    EXPECT_EQ(right, 0x89ABCDEFu);
}

TEST(Blowfish, EcbRoundTripOverManyBlocks) {
    const Md5Digest digest = PasswordDigest("round trip");
    const BlowfishKey k = BlowfishSetKey(digest.data(), digest.size());
    const Bytes plain = RandomBytes(8 * 1000, 6);
    Bytes buffer = plain;
    BlowfishEncryptBlocks(k, buffer.data(), buffer.size());
    EXPECT_NE(buffer, plain);
    // ECB: equal plain blocks give equal cipher blocks, each on its own.
    Bytes single(plain.begin() + 8 * 500, plain.begin() + 8 * 501);
    BlowfishEncryptBlocks(k, single.data(), single.size());
    EXPECT_EQ(single, Bytes(buffer.begin() + 8 * 500, buffer.begin() + 8 * 501));
    BlowfishDecryptBlocks(k, buffer.data(), buffer.size());
    EXPECT_EQ(buffer, plain);
}

// The data is 13 bytes long, so the last block is completed with three zero bytes before it is
// decrypted. The expected value comes from decrypting 16 bytes whose last three were already zero.
TEST(Blowfish, DecryptBufferPadsWithZerosToWholeBlocks) {
    const Md5Digest digest = PasswordDigest("pad");
    const BlowfishKey k = BlowfishSetKey(digest.data(), digest.size());
    Bytes blocks = RandomBytes(16, 7);
    std::fill(blocks.begin() + 13, blocks.end(), uint8_t{0});
    Bytes expected = blocks;
    BlowfishDecryptBlocks(k, expected.data(), expected.size());

    Bytes buffer = blocks;
    std::fill(buffer.begin() + 13, buffer.end(), uint8_t{0xEE});  // whatever lay past the data
    // A marker directly behind the padded block: padding may write up to byte 15 but must not
    // touch byte 16.
    buffer.push_back(0x77);
    BlowfishDecryptBuffer(k, buffer.data(), 13);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 16), expected);
    EXPECT_EQ(buffer[16], 0x77);

    struct Untouched {
        size_t length;
        size_t from;
    };
    // Length 0 must leave the whole buffer as it was. Length 8 is a whole block already, so no
    // padding block may be added and everything from byte 8 on stays.
    for (const Untouched& u : {Untouched{0, 0}, Untouched{8, 8}}) {
        Bytes spare = RandomBytes(24, 8);
        const Bytes before = spare;
        BlowfishDecryptBuffer(k, spare.data(), u.length);
        EXPECT_EQ(Bytes(spare.begin() + u.from, spare.end()), Bytes(before.begin() + u.from, before.end())) << u.length;
    }
}

// Compares the expanded subkeys and S boxes, not the key bytes, so two keys of different length
// count as equal when they produce the same schedule.
bool SameKey(const BlowfishKey& a, const BlowfishKey& b) {
    return std::memcmp(a.p, b.p, sizeof a.p) == 0 && std::memcmp(a.s, b.s, sizeof a.s) == 0;
}

TEST(Blowfish, KeyUsesAtMost56Bytes) {
    const Bytes key = RandomBytes(60, 9);
    const BlowfishKey k56 = BlowfishSetKey(key.data(), 56);
    EXPECT_TRUE(SameKey(BlowfishSetKey(key.data(), 60), k56));
    EXPECT_TRUE(SameKey(BlowfishSetKey(key.data(), 57), k56));
    // Without this check a limit lower than 56 would pass too: the 56th byte must still change the
    // schedule.
    EXPECT_FALSE(SameKey(BlowfishSetKey(key.data(), 55), k56));
}

TEST(Blowfish, PasswordKeysAreStableAndCaseSensitive) {
    auto keyOf = [](const char* password) {
        const Md5Digest d = PasswordDigest(password);
        return BlowfishSetKey(d.data(), d.size());
    };
    EXPECT_TRUE(SameKey(keyOf("Secret"), keyOf("Secret")));
    EXPECT_FALSE(SameKey(keyOf("Secret"), keyOf("secret")));
    EXPECT_NO_THROW(keyOf(""));  // the join builds a key even without a password
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and set up their own
// data. Reaching the line after the call is a failure, and an exception that is not a
// std::runtime_error is not caught here, which makes the test framework fail the test.
void ExpectRuntimeError(void (*call)(), const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception; expected " << message;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// A key of one byte is accepted, so in the last three cases the exception comes from the buffer
// length. Zero is refused although it is a multiple of 8; 13 and 9 are refused as partial blocks.
TEST(Blowfish, RejectsAnEmptyKeyAndPartialBlocks) {
    ExpectRuntimeError([] { uint8_t key = 1; BlowfishSetKey(&key, 0); }, "Incorrect key length");
    ExpectRuntimeError([] {
        uint8_t key = 1, buffer[16] = {};
        BlowfishDecryptBlocks(BlowfishSetKey(&key, 1), buffer, 0);
    }, "Incorrect buffer length");
    ExpectRuntimeError([] {
        uint8_t key = 1, buffer[16] = {};
        BlowfishDecryptBlocks(BlowfishSetKey(&key, 1), buffer, 13);
    }, "Incorrect buffer length");
    ExpectRuntimeError([] {
        uint8_t key = 1, buffer[16] = {};
        BlowfishEncryptBlocks(BlowfishSetKey(&key, 1), buffer, 9);
    }, "Incorrect buffer length");
}

}  // namespace
