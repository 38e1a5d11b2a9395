// The stream outranks the record: a record may say anything about the
// cipher, but the strong cipher's header is unmistakable (its own CRC-32),
// so a stream that starts with one is read as a strong set or not at all.
// Every reader (the join, its verification, the self-joining program) asks
// here before it asks for a password or creates anything.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_info.h"
#include "engine/job.h"
#include "platform/platform.h"

// Looks at the first bytes of the stream at `piece`'s position (of the
// `available` bytes there) and goes back to it. Succeeded when the record
// can be believed about the stream; DamagedSet, with `refusal` naming the
// place, when it claims another kind than the strong header found there.
JobOutcome CheckStreamStart(platform::File& piece, const std::string& pieceName, uint64_t available,
                            const FileInfoRecord& record, std::string& refusal);
