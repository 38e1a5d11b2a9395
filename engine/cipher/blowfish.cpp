// Kind 0: Blowfish in ECB mode keyed by the password's MD5 digest. Sets of
// it are read, never written; each chunk decodes alone.
#include "common/md5.h"
#include "engine/cipher/units.h"

namespace {

class BlowfishDecoder final : public CipherKey {
public:
    explicit BlowfishDecoder(const SecretString& password)
        : m_key(BlowfishSetKey(PasswordDigest(password.c_str()).data(), 16)) {}
    void Encode(uint8_t*, size_t) override {}
    void Decode(uint8_t* bytes, size_t n) override { BlowfishDecryptBuffer(m_key, bytes, n); }

private:
    BlowfishKey m_key;
};

class Blowfish final : public Cipher {
public:
    CipherKind Kind() const override { return kCipherBlowfish; }
    const char* Name() const override { return "Blowfish"; }
    bool Writes() const override { return false; }
    Framing StreamFraming() const override { return Framing::InPlace; }
    bool DecodesChunksAlone() const override { return true; }
    bool PausesAfterChunk() const override { return true; }
    JobOutcome JoinKey(const SecretString& password, const FileInfoRecord&, StreamStart&,
                       std::unique_ptr<CipherKey>& key, std::string&) const override {
        key = std::make_unique<BlowfishDecoder>(password);
        return JobOutcome::Succeeded;
    }
    std::unique_ptr<CipherKey> SplitKey(const SecretString&, const FileInfoRecord&) const override { return nullptr; }
};

const Blowfish kUnit;

}  // namespace

const Cipher& BlowfishCipher() { return kUnit; }
