/*
 * Seals a closing chunk with no plaintext, bound to the record as it stands, so the record's final
 * numbers must be set first.
 */
#include "engine/split/stream_seal.h"

std::vector<uint8_t> SealEndChunk(const StreamSeal& seal, uint64_t index, const FileInfoRecord& record) {
    // A stream's numbers are known only now.
    const strong::Binding final = strong::BindingOf(seal.header, record);
    std::vector<uint8_t> chunk(strong::kChunkOverhead);
    chunk.resize(strong::Seal(seal.key, final, index, true, chunk.data() + strong::kLengthBytes, 0, chunk.data()));
    return chunk;
}
