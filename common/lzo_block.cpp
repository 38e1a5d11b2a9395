// LZO1X blocks: LZO1X-1 for writing with a work area per compressing
// thread, the bounds-checked decompressor for reading.
#include "common/lzo_block.h"

#include <lzo/lzo1x.h>

#include <memory>
#include <stdexcept>

namespace {

// The library must be initialised once before any of its calls.
void EnsureLzoReady() {
    static const bool ready = [] {
        if (lzo_init() != LZO_E_OK) throw std::runtime_error("LZO library failed to initialise");
        return true;
    }();
    (void)ready;
}

// The compressor's work memory: one area per thread that compresses, made
// on its first block and reused for every later one, so blocks compress on
// several threads at once without sharing anything.
unsigned char* ThreadWorkArea() {
    thread_local std::unique_ptr<unsigned char[]> work = std::make_unique<unsigned char[]>(LZO1X_1_MEM_COMPRESS);
    return work.get();
}

}  // namespace

uint32_t CompressBlock(const uint8_t* input, uint32_t length, uint8_t* packed) {
    if (length > kBlockBytes) throw std::length_error("block longer than 409600 bytes");
    EnsureLzoReady();
    lzo_uint packedLength = 0;
    int status = lzo1x_1_compress(input, length, packed, &packedLength, ThreadWorkArea());
    if (status != LZO_E_OK) throw std::runtime_error("LZO1X-1 compression failed");
    return static_cast<uint32_t>(packedLength);
}

DecompressResult DecompressBlock(const uint8_t* packed, uint32_t packedLength, uint8_t* output,
                                 uint32_t capacity) {
    EnsureLzoReady();
    DecompressResult result;
    // No valid block is longer; such a length can only come from damage.
    if (packedLength > kMaxPackedBytes) {
        result.status = LZO_E_ERROR;
        return result;
    }
    lzo_uint outLength = capacity < kBlockBytes ? capacity : kBlockBytes;
    result.status = lzo1x_decompress_safe(packed, packedLength, output, &outLength, nullptr);
    result.length = static_cast<uint32_t>(outLength);
    return result;
}
