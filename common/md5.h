// MD5 (RFC 1321): a password's Blowfish key, and the block and file hashes
// of recovery data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5(const void* data, size_t length);
Md5Digest PasswordDigest(const char* password);

// MD5 over data given in parts. Not for secrets: it leaves the last block
// in its buffer (Md5() and PasswordDigest() wipe theirs).
class Md5Hasher {
public:
    void Update(const void* data, size_t length);
    Md5Digest Finish();  // the hasher starts over afterwards
    // Each takes `length` bytes of its own (they may be the same bytes),
    // wherever it stands in its blocks. Their compressions run side by
    // side: one MD5 waits on its own results, two keep the processor twice
    // as busy (a file's and its slice's hash, or two files').
    static void UpdateSideBySide(Md5Hasher& first, const void* firstData, Md5Hasher& second, const void* secondData,
                                 size_t length);

private:
    uint32_t m_state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    uint64_t m_length = 0;
    uint8_t m_block[64] = {};
    size_t m_used = 0;
};
