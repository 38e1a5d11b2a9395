#include "engine/cipher/join_key.h"

#include <algorithm>

#include "common/strong_cipher.h"
#include "common/text_rule.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "engine/ui.h"

JobOutcome ReadStreamCipher(StreamStart& start, const FileInfoRecord& record, const Cipher*& cipher,
                            std::string& refusal) {
    cipher = CipherOf(record);
    uint64_t offset = 0;
    if (!start.piece.QueryPosition(offset)) {
        refusal = PathMessage(msg::kJoinPieceNotOpenedFormat, start.pieceName);
        return JobOutcome::ReadFailed;
    }
    // A chunked cipher checks its own header as it makes its key.
    if (cipher && cipher->StreamFraming() == Framing::OwnChunks) return JobOutcome::Succeeded;
    strong::HeaderBytes first{};
    const size_t want = static_cast<size_t>(std::min<uint64_t>(first.size(), start.available));
    const size_t got = start.piece.Read(first.data(), want);
    if (start.piece.ReadFailed() || !start.piece.Seek(offset)) {
        refusal = PathMessage(msg::kJoinPieceNotOpenedFormat, start.pieceName);
        return JobOutcome::ReadFailed;
    }
    if (got == first.size() && strong::IsHeader(first)) {
        refusal = DamagedAtMessage(start.pieceName, offset);
        return JobOutcome::DamagedSet;
    }
    // Encrypted by a kind no program writes: its bytes are passed on as
    // they are, which only a recorded checksum can vouch for. Without one
    // the join could only claim a success nothing checked.
    if (record.encrypted && !cipher && !record.crcEnabled) {
        refusal = DamagedAtMessage(start.pieceName, offset);
        return JobOutcome::DamagedSet;
    }
    return JobOutcome::Succeeded;
}

JobOutcome MakeJoinKeys(const Cipher* cipher, const SecretString& password, const FileInfoRecord& record,
                        bool secondPass, StreamStart& start, IProgressView* progress, JoinKeys& keys,
                        std::string& refusal) {
    // The key from the bytes the text rule stores; a cipher that
    // authenticates tells a wrong key itself, so it has the one pass.
    const SecretString stored = StoredPassword(password);
    if (secondPass && record.encrypted && record.crcEnabled && !(cipher && cipher->Authenticates()))
        keys.otherForm = OtherPasswordForm(password);
    if (!cipher) return JobOutcome::Succeeded;
    if (progress && cipher->StreamFraming() == Framing::OwnChunks) progress->SetStatus(msg::kStatusInitializing);
    return cipher->JoinKey(stored, record, start, keys.key, refusal);
}

std::unique_ptr<CipherKey> OtherFormKey(const Cipher* cipher, const JoinKeys& keys, const FileInfoRecord& record,
                                        StreamStart& start) {
    std::unique_ptr<CipherKey> key;
    std::string refusal;
    if (cipher && keys.otherForm) cipher->JoinKey(*keys.otherForm, record, start, key, refusal);
    return key;
}
