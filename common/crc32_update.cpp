// Portable CRC-32 register updates (one lookup a byte, slicing by 16) and
// the choice of the fastest method at run time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/crc32.h"
#include "common/little_endian.h"

namespace {

// t[k][i]: the register after byte i followed by k zero bytes, from 0.
// Computed when the program starts, on the heap: 16 KiB the self-joining
// program's image need not carry (mingw's -fdata-sections stores even a
// zero-filled global as data).
struct SlicingTables {
    uint32_t t[16][256];
};

std::unique_ptr<const SlicingTables> MakeSlicingTables() {
    auto tables = std::make_unique<SlicingTables>();
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ ((r & 1) ? kCrc32Polynomial : 0);
        tables->t[0][i] = r;
    }
    for (int k = 1; k < 16; ++k)
        for (int i = 0; i < 256; ++i) {
            const uint32_t prev = tables->t[k - 1][i];
            tables->t[k][i] = (prev >> 8) ^ tables->t[0][prev & 0xFF];
        }
    return tables;
}

const std::unique_ptr<const SlicingTables> kTables = MakeSlicingTables();

inline uint32_t UpdateBytes(uint32_t crc, const uint8_t* p, size_t n) {
    const uint32_t* t0 = kTables->t[0];
    for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ t0[(crc ^ p[i]) & 0xFF];
    return crc;
}

// `word` holds bytes firstByte..firstByte+3 of a 16-byte group; byte j of
// the group is followed by 15 - j more bytes, hence its table.
inline uint32_t Slice(uint32_t word, int firstByte) {
    const auto& t = kTables->t;
    return t[15 - firstByte][word & 0xFF] ^ t[14 - firstByte][(word >> 8) & 0xFF] ^
           t[13 - firstByte][(word >> 16) & 0xFF] ^ t[12 - firstByte][word >> 24];
}

using UpdateFn = uint32_t (*)(uint32_t, const void*, size_t);

UpdateFn ChooseUpdate() {
    if (Crc32HaveVpclmul512()) return &Crc32UpdateVpclmul512;
    if (Crc32HaveVpclmul256()) return &Crc32UpdateVpclmul256;
    return Crc32HaveClmul() ? &Crc32UpdateClmul : &Crc32UpdateSlicing16;
}

}  // namespace

uint32_t Crc32UpdateTable(uint32_t crc, const void* data, size_t n) {
    return UpdateBytes(crc, static_cast<const uint8_t*>(data), n);
}

uint32_t Crc32UpdateSlicing16(uint32_t crc, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (; n >= 16; p += 16, n -= 16) {
        crc = Slice(LoadLe32(p) ^ crc, 0) ^ Slice(LoadLe32(p + 4), 4) ^ Slice(LoadLe32(p + 8), 8) ^
              Slice(LoadLe32(p + 12), 12);
    }
    return UpdateBytes(crc, p, n);
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t n) {
    // Chosen on the first call; first calls that race choose alike. Not a
    // guarded static: the guard would bring a thread emulation and the
    // exception runtime into the self-joining program.
    static std::atomic<UpdateFn> chosen{nullptr};
    UpdateFn update = chosen.load(std::memory_order_relaxed);
    if (update == nullptr) {
        update = ChooseUpdate();
        chosen.store(update, std::memory_order_relaxed);
    }
    return update(crc, data, n);
}
