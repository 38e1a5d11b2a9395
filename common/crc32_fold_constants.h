// Carry-less folding constants for the reflected CRC-32 polynomial
// (0xEDB88320, i.e. P = x^32 + 0x04C11DB7).
//
// A 16-byte lane loaded little-endian holds the bit-reflected polynomial
// H(x)*x^64 + L(x), H from its first 8 bytes. Moving it forward by D bits
// is H*(x^(D+64) mod P) + L*(x^D mod P). A 64x64 carry-less product of a
// reflected half with a constant lands aligned with a data lane when the
// constant for x^e is stored as reflect32(x^(e-1) mod P) << 32.
#pragma once

#include <cstdint>

// Four lanes at once: D = 512 bits.
constexpr uint64_t kCrc32Fold512First = 0x653D982200000000;   // x^575 mod P
constexpr uint64_t kCrc32Fold512Second = 0xCAD38E8F00000000;  // x^511 mod P
// Eight lanes at once (four 256-bit registers): D = 1024 bits.
constexpr uint64_t kCrc32Fold1024First = 0x7D657A1000000000;   // x^1087 mod P
constexpr uint64_t kCrc32Fold1024Second = 0x7406FA9500000000;  // x^1023 mod P
// Sixteen lanes at once (four 512-bit registers): D = 2048 bits.
constexpr uint64_t kCrc32Fold2048First = 0x7CC8E1E700000000;   // x^2111 mod P
constexpr uint64_t kCrc32Fold2048Second = 0x03F9F86300000000;  // x^2047 mod P
// One lane into the next: D = 128 bits.
constexpr uint64_t kCrc32Fold128First = 0x65673B4600000000;   // x^191 mod P
constexpr uint64_t kCrc32Fold128Second = 0x9BA54C6F00000000;  // x^127 mod P
