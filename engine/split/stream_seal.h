// The strong cipher's end of a split: the chunk that closes the stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/file_info.h"
#include "common/secret_string.h"
#include "common/strong_cipher.h"

using StreamSeal = strong::SetCipher;

// The end chunk, numbered `index`, bound to the record's final numbers.
std::vector<uint8_t> SealEndChunk(const StreamSeal& seal, uint64_t index, const FileInfoRecord& record);
