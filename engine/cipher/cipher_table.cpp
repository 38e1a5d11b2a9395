#include "engine/cipher/cipher.h"

#include "engine/cipher/units.h"

const Cipher* CipherOfKind(uint8_t kind) {
    // The table: a new cipher is one row here and one unit. Made on each
    // call, so that it is never read before it is filled in.
    const Cipher* const ciphers[] = {&BlowfishCipher(), &SimpleCipher(), &StrongCipher()};
    for (const Cipher* cipher : ciphers)
        if (cipher->Kind() == kind) return cipher;
    return nullptr;
}

const Cipher* CipherOf(const FileInfoRecord& record) {
    const Cipher* cipher = CipherOfKind(record.cipherKind);
    if (cipher && cipher->StreamFraming() == Framing::OwnChunks) return cipher;
    return record.encrypted ? cipher : nullptr;
}

const Cipher& CipherForSplit(uint8_t chosen) {
    const Cipher* cipher = CipherOfKind(chosen);
    return cipher && cipher->Writes() ? *cipher : SimpleCipher();
}

bool AsksPassword(const FileInfoRecord& record) { return record.encrypted || CipherOf(record); }

bool ChecksumChecked(const FileInfoRecord& record) {
    const Cipher* cipher = CipherOf(record);
    return record.crcEnabled && !(cipher && cipher->Authenticates());
}
