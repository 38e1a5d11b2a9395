// Kind 2, the strong cipher: an Argon2id key from the password and
// XChaCha20-Poly1305 over numbered chunks (common/strong_cipher.h). Its
// header starts the stream; its chunks authenticate the content.
#include <algorithm>

#include "engine/cipher/units.h"
#include "engine/job_report.h"
#include "engine/messages.h"

namespace {

class StrongKey final : public CipherKey {
public:
    // Chunks are sealed and opened whole, through Chunks().
    void Encode(uint8_t*, size_t) override {}
    void Decode(uint8_t*, size_t) override {}
    strong::SetCipher* Chunks() override { return &m_set; }

private:
    strong::SetCipher m_set;
};

// The header read where the stream starts, the key made from the password
// and checked against it: all before the output exists, so a wrong
// password writes nothing.
JobOutcome OpenStream(const SecretString& password, const FileInfoRecord& record, StreamStart& start,
                      strong::SetCipher& cipher, std::string& refusal) {
    uint64_t offset = 0;
    start.piece.QueryPosition(offset);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(cipher.header.size(), start.available));
    const size_t got = start.piece.Read(cipher.header.data(), want);
    if (start.piece.ReadFailed()) {
        refusal = PathMessage(msg::kJoinPieceNotOpenedFormat, start.pieceName);
        return JobOutcome::ReadFailed;
    }
    strong::Header header;
    if (got != cipher.header.size() || !strong::ParseHeader(cipher.header, header)) {
        refusal = DamagedAtMessage(start.pieceName, offset);
        return JobOutcome::DamagedSet;
    }
    if (start.available != UINT64_MAX) start.available -= got;
    switch (strong::DeriveKey(password.c_str(), password.size(), header, cipher.header, cipher.key)) {
        case strong::KeyStatus::Ok: break;
        case strong::KeyStatus::WrongPassword: refusal = msg::kWrongPassword; return JobOutcome::RefusedInput;
        case strong::KeyStatus::NoMemory: refusal = msg::kKeyNoMemory; return JobOutcome::Failed;
    }
    cipher.binding = strong::BindingOf(cipher.header, record);
    return JobOutcome::Succeeded;
}

class Strong final : public Cipher {
public:
    CipherKind Kind() const override { return kCipherStrong; }
    const char* Name() const override { return "strong"; }
    bool Writes() const override { return true; }
    Framing StreamFraming() const override { return Framing::OwnChunks; }
    bool DecodesChunksAlone() const override { return true; }
    bool Authenticates() const override { return true; }
    JobOutcome JoinKey(const SecretString& password, const FileInfoRecord& record, StreamStart& start,
                       std::unique_ptr<CipherKey>& key, std::string& refusal) const override {
        auto made = std::make_unique<StrongKey>();
        const JobOutcome opened = OpenStream(password, record, start, *made->Chunks(), refusal);
        if (opened == JobOutcome::Succeeded) key = std::move(made);
        return opened;
    }
    std::unique_ptr<CipherKey> SplitKey(const SecretString& password, const FileInfoRecord& record) const override {
        auto key = std::make_unique<StrongKey>();
        strong::SetCipher& set = *key->Chunks();
        if (strong::NewStream(password.c_str(), password.size(), strong::DefaultCost(), set.key, set.header) !=
            strong::KeyStatus::Ok)
            return nullptr;
        set.binding = strong::BindingOf(set.header, record);
        return key;
    }
};

const Strong kUnit;

}  // namespace

const Cipher& StrongCipher() { return kUnit; }
