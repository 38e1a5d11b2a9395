// The strong cipher's reader over arbitrary bytes: the header parser, then
// the chunk reader of a piece, with a fixed key (no password derivation per
// input). In sealing mode the input's chunks are first sealed with that
// key, so the search reaches what an authentic chunk may hold (a block
// header that lies, bytes that do not decompress) and not only the tag
// check. The reader must end in Data, End or Damaged, never read past its
// buffers, and never give more bytes than a chunk can hold.
//
// Input layout: [flags][rest]; flags bit 0 compressed, bit 1 sealing mode,
// bit 2 the rest starts with a header to parse. Sealing mode: the rest is
// [length: 2 bytes LE][that many plain bytes]..., each sealed as the next
// chunk; then bit 3 appends the end chunk and bits 4-7 flip one byte.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/strong_cipher.h"
#include "engine/join/join_stream.h"
#include "tests/fuzz/input_files.h"

namespace {

// The strong cipher's key, fixed: no derivation per input.
class FixedKey final : public CipherKey {
public:
    void Encode(uint8_t*, size_t) override {}
    void Decode(uint8_t*, size_t) override {}
    strong::SetCipher* Chunks() override { return &set; }
    strong::SetCipher set;
};

std::vector<uint8_t> SealAll(const uint8_t* data, size_t size, uint8_t flags, const strong::SetCipher& cipher) {
    std::vector<uint8_t> stream;
    uint64_t index = 0;
    for (size_t at = 0; at + 2 <= size;) {
        size_t n = std::min<size_t>(data[at] | (data[at + 1] << 8), strong::kMaxPlainBytes);
        at += 2;
        n = std::min(n, size - at);
        std::vector<uint8_t> sealed(n + strong::kChunkOverhead);
        sealed.resize(strong::Seal(cipher.key, cipher.binding, index++, false, data + at, static_cast<uint32_t>(n),
                                   sealed.data()));
        stream.insert(stream.end(), sealed.begin(), sealed.end());
        at += n;
    }
    if (flags & 8) {
        uint8_t end[strong::kChunkOverhead];
        strong::Seal(cipher.key, cipher.binding, index, true, end + strong::kLengthBytes, 0, end);
        stream.insert(stream.end(), end, end + sizeof end);
    }
    if ((flags >> 4) != 0 && !stream.empty()) stream[(flags >> 4) * 7919 % stream.size()] ^= 0x40;
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;

    if ((flags & 4) && size >= strong::kHeaderBytes) {
        strong::HeaderBytes bytes;
        std::copy(data, data + bytes.size(), bytes.begin());
        strong::Header header;
        if (strong::ParseHeader(bytes, header) && (header.cost.passes == 0 || header.cost.memoryKiB == 0))
            __builtin_trap();
        data += bytes.size();
        size -= bytes.size();
    }

    FileInfoRecord record;
    InitFileInfo(record);
    record.encrypted = 1;
    record.compressed = flags & 1;
    record.cipherKind = kCipherStrong;
    FixedKey key;
    strong::SetCipher& cipher = key.set;
    std::fill(cipher.key.Bytes(), cipher.key.Bytes() + strong::kKeyBytes, uint8_t{0x5a});
    cipher.binding = strong::BindingOf(cipher.header, record);

    const std::vector<uint8_t> stream =
        (flags & 2) ? SealAll(data, size, flags, cipher) : std::vector<uint8_t>(data, data + size);
    const std::string path = WriteFuzzFile("piece", stream.data(), stream.size());
    platform::File piece;
    if (!piece.Open(path, platform::OpenMode::Read)) return 0;

    StreamDecoder decoder(409600, StreamFormatOf(record), &key, 2);
    const uint32_t most = record.compressed ? kBlockBytes : strong::kChunkBytes;
    for (;;) {
        const ChunkStatus status = decoder.ReadChunk(piece);
        if (status != ChunkStatus::Data) break;
        if (!decoder.Decode()) continue;
        // A sealed plain chunk holds what its split put in: the fuzz's own
        // chunks may be longer than a split's, up to the largest a reader takes.
        if (decoder.Length() > std::max<uint32_t>(most, strong::kMaxPlainBytes)) __builtin_trap();
        if (decoder.EndOfSet() && decoder.Length() != 0) __builtin_trap();
    }
    FreeFileInfo(record);
    return 0;
}
