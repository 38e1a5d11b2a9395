// The codecs against independent implementations: zlib's crc32 and
// libcrypto's MD5 and Blowfish.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

// libcrypto's own Blowfish interface is deprecated, but it is the
// reference this test wants.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/ciphers.h"
#include "common/crc32.h"
#include "common/md5.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

// zlib takes and returns finished checksums and does the complements itself, so a new run starts
// from 0. The methods under test work on the raw register, which starts at 0xFFFFFFFF and is
// complemented by the caller at the end.
uint32_t ZlibCrc(uint32_t previous, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(previous, p, static_cast<uInt>(n)));
}

TEST(CrcOracle, EveryMethodAgreesWithZlib) {
    using Update = uint32_t (*)(uint32_t, const void*, size_t);
    std::vector<Update> methods = {&Crc32UpdateTable, &Crc32UpdateSlicing16, &Crc32Update};
    // Called only where the processor has the instruction; elsewhere the other three methods are
    // still compared.
    if (Crc32HaveClmul()) methods.push_back(&Crc32UpdateClmul);

    const Bytes data = RandomBytes(1 << 20, 1);
    std::mt19937 gen(2);
    for (int trial = 0; trial < 400; ++trial) {
        const size_t offset = gen() % 64;
        // The first 200 trials stay below 512 bytes, where the handling of short input matters
        // most; the rest range over the whole buffer. Taking the offset off first keeps offset + n
        // inside the data.
        const size_t n = trial < 200 ? gen() % 512 : gen() % (data.size() - offset);
        // The test for 0 avoids a modulo by zero. Otherwise the cut lies below n, so the second
        // part has at least one byte while the first may be empty.
        const size_t cut = n == 0 ? 0 : gen() % n;
        const uint8_t* p = data.data() + offset;
        const uint32_t expected = ZlibCrc(ZlibCrc(0, p, cut), p + cut, n - cut);
        for (Update update : methods) {
            // The register passes from the first part to the second unchanged; the complement
            // comes once, after the last byte.
            const uint32_t crc = ~update(update(0xFFFFFFFF, p, cut), p + cut, n - cut);
            ASSERT_EQ(crc, expected) << "trial " << trial << " length " << n << " cut " << cut;
        }
    }
}

TEST(CrcOracle, LargeBufferAgreesWithZlib) {
    const Bytes data = RandomBytes(64 << 20, 3);
    EXPECT_EQ(~Crc32Update(0xFFFFFFFF, data.data(), data.size()), ZlibCrc(0, data.data(), data.size()));
    CCrcChecker checker;
    uint32_t crc = 0xFFFFFFFF;
    // Starts one byte in, so that the checker also gets a large buffer at an odd offset. It
    // updates the register in place through the reference.
    checker.CrcUpdate(crc, data.data() + 1, data.size() - 1);
    EXPECT_EQ(~crc, ZlibCrc(0, data.data() + 1, data.size() - 1));
}

// The one-call digest of libcrypto, with its success code and the digest length checked, so that a
// failed call is not mistaken for a wrong digest.
Md5Digest LibcryptoMd5(const uint8_t* p, size_t n) {
    Md5Digest d{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(p, n, d.data(), &length, EVP_md5(), nullptr), 1);
    EXPECT_EQ(length, d.size());
    return d;
}

TEST(CrcOracle, CombineAgreesWithZlib) {
    std::mt19937_64 gen(4);
    // Lengths on both sides of 2^32 would expose a length cut to 32 bits. Only the number is
    // passed, so no buffer of that size is needed.
    std::vector<uint64_t> lengths = {0, 1, 7, 8, 65536, (uint64_t{1} << 32) - 1, uint64_t{1} << 32,
                                     (uint64_t{1} << 32) + 3, uint64_t{1} << 40};
    // The shift is 16 to 55 bits, which spreads the lengths from below 2^48 down to below 2^9.
    for (int i = 0; i < 100; ++i) lengths.push_back(gen() >> (gen() % 40 + 16));
    for (uint64_t length : lengths) {
        // Combining works on the two values and the second length alone, so arbitrary numbers
        // serve as well as checksums of real data.
        const uint32_t first = static_cast<uint32_t>(gen());
        const uint32_t second = static_cast<uint32_t>(gen());
        ASSERT_EQ(Crc32Combine(first, second, length),
                  static_cast<uint32_t>(crc32_combine64(first, second, static_cast<z_off64_t>(length))))
            << length;
    }
}

TEST(Md5Oracle, AgreesWithLibcrypto) {
    const Bytes data = RandomBytes(1 << 20, 4);
    // Every length up to 300 puts the end of the data at each place in MD5's 64-byte block,
    // including those where the padding needs a further block. n % 7 shifts the start address as
    // well.
    for (size_t n = 0; n <= 300; ++n) ASSERT_EQ(Md5(data.data() + n % 7, n), LibcryptoMd5(data.data() + n % 7, n)) << n;
    EXPECT_EQ(Md5(data.data(), data.size()), LibcryptoMd5(data.data(), data.size()));
}

TEST(BlowfishOracle, KeyScheduleAndBlocksAgreeWithLibcrypto) {
    std::mt19937 gen(5);
    for (size_t length = 1; length <= 56; ++length) {
        const Bytes key = RandomBytes(length, static_cast<uint32_t>(gen()));
        BF_KEY theirs;
        BF_set_key(&theirs, static_cast<int>(length), key.data());
        const BlowfishKey ours = BlowfishSetKey(key.data(), length);
        for (int i = 0; i < 18; ++i) ASSERT_EQ(ours.p[i], theirs.P[i]) << "length " << length << " P" << i;
        // libcrypto keeps the four S boxes in one flat array: its entry 300 is entry 44 of box 1
        // here.
        for (int i = 0; i < 4 * 256; ++i) ASSERT_EQ(ours.s[i / 256][i % 256], theirs.S[i]) << "length " << length;

        // BF_ecb_encrypt reads and writes the halves big-endian, as we do.
        const Bytes plain = RandomBytes(8 * 64, static_cast<uint32_t>(gen()));
        // BF_ecb_encrypt handles one 8-byte block per call, hence the loop over the 64 blocks.
        Bytes expected(plain.size());
        for (size_t i = 0; i < plain.size(); i += 8)
            BF_ecb_encrypt(plain.data() + i, expected.data() + i, &theirs, BF_ENCRYPT);
        Bytes buffer = plain;
        BlowfishEncryptBlocks(ours, buffer.data(), buffer.size());
        ASSERT_EQ(buffer, expected) << "length " << length;
        BlowfishDecryptBuffer(ours, buffer.data(), buffer.size());
        ASSERT_EQ(buffer, plain) << "length " << length;
    }
}

}  // namespace

#pragma GCC diagnostic pop
