// Kind 1: the password repeated over the stream by XOR. Its position runs
// on from chunk to chunk, so its chunks decode in order.
#include "engine/cipher/units.h"

namespace {

class SimpleKey final : public CipherKey {
public:
    explicit SimpleKey(const SecretString& password) : m_password(password) {}
    void Encode(uint8_t* bytes, size_t n) override { Apply(bytes, n); }
    void Decode(uint8_t* bytes, size_t n) override { Apply(bytes, n); }

private:
    void Apply(uint8_t* bytes, size_t n) {
        if (!m_password.empty()) m_position = XorCipherApply(m_position, m_password.c_str(), bytes, n);
    }
    SecretString m_password;
    unsigned m_position = 0;
};

class Simple final : public Cipher {
public:
    CipherKind Kind() const override { return kCipherXor; }
    const char* Name() const override { return "simple"; }
    bool Writes() const override { return true; }
    Framing StreamFraming() const override { return Framing::InPlace; }
    bool DecodesChunksAlone() const override { return false; }
    JobOutcome JoinKey(const SecretString& password, const FileInfoRecord&, StreamStart&,
                       std::unique_ptr<CipherKey>& key, std::string&) const override {
        key = std::make_unique<SimpleKey>(password);
        return JobOutcome::Succeeded;
    }
    std::unique_ptr<CipherKey> SplitKey(const SecretString& password, const FileInfoRecord&) const override {
        return std::make_unique<SimpleKey>(password);
    }
};

const Simple kUnit;

}  // namespace

const Cipher& SimpleCipher() { return kUnit; }
