// How every reader of a set (the join, its verification, the self-joining
// program) learns its cipher and makes its keys: one recipe, so that a
// password and a lying record are judged alike everywhere.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/file_info.h"
#include "common/secret_string.h"
#include "engine/cipher/cipher.h"
#include "engine/job.h"

class IProgressView;

// The stream outranks the record: a record may say anything about the
// cipher, but the strong header is unmistakable (its own CRC-32), so a
// stream that starts with one is read as a strong set or not at all.
// Looks at the stream's first bytes at `start` and goes back there; sets
// `cipher` (none: the bytes as they are). DamagedSet, with `refusal`
// naming the place, when the record claims another kind than that header.
// Asked before any password or output.
JobOutcome ReadStreamCipher(StreamStart& start, const FileInfoRecord& record, const Cipher*& cipher,
                            std::string& refusal);

struct JoinKeys {
    std::unique_ptr<CipherKey> key;  // from the stored form of the password; none without a cipher
    // Where the set's checksum can tell a wrong key, the password's other
    // form, for a second pass over the stream (sets written before every
    // program followed the text rule).
    std::optional<SecretString> otherForm;
};

// The keys of `cipher` for `password` as typed. `secondPass`: the reader
// can take the stream again (a stream output cannot take its bytes back).
// A key that takes time to make says so on `progress` first, if given.
JobOutcome MakeJoinKeys(const Cipher* cipher, const SecretString& password, const FileInfoRecord& record,
                        bool secondPass, StreamStart& start, IProgressView* progress, JoinKeys& keys,
                        std::string& refusal);

// The second pass's key, from keys.otherForm; none without a cipher.
std::unique_ptr<CipherKey> OtherFormKey(const Cipher* cipher, const JoinKeys& keys, const FileInfoRecord& record,
                                        StreamStart& start);
