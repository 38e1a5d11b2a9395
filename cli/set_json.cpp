#include "cli/set_json.h"

#include <cstdio>

#include "cli/json_text.h"
#include "common/file_info.h"
#include "engine/file_info_view.h"
#include "common/output_name.h"

namespace {

std::string OptionalNumber(const std::optional<uint64_t>& value) {
    return value ? std::to_string(*value) : "null";
}

const char* ContentCheckWord(ContentCheck check) {
    switch (check) {
        case ContentCheck::Authenticated: return "authenticated";
        case ContentCheck::Crc32: return "crc32";
        case ContentCheck::None: break;
    }
    return "none";
}

std::string Hex32(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

}  // namespace

std::string RecordJson(const FileInfoRecord& r) {
    JsonObject record;
    const std::string recordedName = FixedText(r.originalName);
    record.Number("versionMajor", r.versionMajor)
        .Number("versionMinor", r.versionMinor)
        .Text("baseName", FixedText(r.baseName))
        .Number("pieceCount", static_cast<uint64_t>(r.pieceCount))
        .Number("dataStart", r.dataStart)
        .Number("originalSize", r.originalSize)
        .Flag("encrypted", r.encrypted != 0)
        .Number("cipherKind", r.cipherKind)
        .Flag("compressed", r.compressed != 0)
        .Flag("crcEnabled", r.crcEnabled != 0);
    if (r.crcEnabled) {
        record.Text("originalCrc", Hex32(r.originalCrc));
    } else {
        record.Null("originalCrc");
    }
    // A strong set's recorded checksum is a decoy: this says what a join checks.
    record.Text("contentCheck", ContentCheckWord(ContentCheckOf(r)));
    record.Text("originalName", recordedName)
        .Flag("overwriteExisting", r.overwriteExisting != 0)
        .Flag("licenseEnabled", r.licenseEnabled != 0)
        .Flag("commentEnabled", r.commentEnabled != 0)
        .Flag("silentJoin", r.silentJoin != 0)
        .Flag("autorunEnabled", r.autorunEnabled != 0)
        .Number("recordLength", r.recordLength);
    const OutputName output = OutputNameForStored(recordedName);
    record.Text("outputName", output.name).Flag("outputNameReplaced", output.replaced);
    return record.Str();
}

std::string SurveyJson(const SetSurvey& survey) {
    JsonArray pieces;
    for (const SurveyedPiece& piece : survey.pieces) {
        JsonObject p;
        p.Number("index", static_cast<uint64_t>(piece.index)).Text("path", piece.path).Flag("present", piece.present);
        if (piece.present) {
            p.Number("size", piece.size);
        } else {
            p.Null("size");
        }
        pieces.Add(p.Str());
    }
    JsonObject state;
    state.Raw("pieces", pieces.Str()).Raw("bytesFound", OptionalNumber(survey.bytesFound));
    if (survey.complete) {
        state.Flag("complete", *survey.complete);
    } else {
        state.Null("complete");
    }
    return state.Str();
}

const char* ResultWord(JobOutcome outcome) {
    switch (outcome) {
        case JobOutcome::Succeeded: return "verified";
        case JobOutcome::NotVerified: return "unverified";
        case JobOutcome::VerifyFailed: return "mismatch";
        case JobOutcome::DamagedSet: return "damaged";
        case JobOutcome::Declined: return "aborted";
        case JobOutcome::PasswordCancelled: return "cancelled";
        case JobOutcome::NoPassword: return "no-password";
        case JobOutcome::Stopped: return "stopped";
        case JobOutcome::RefusedInput: return "refused";
        case JobOutcome::ReadFailed: return "read-failed";
        case JobOutcome::WriteFailed: return "write-failed";
        case JobOutcome::Failed: break;
    }
    return "failed";
}
