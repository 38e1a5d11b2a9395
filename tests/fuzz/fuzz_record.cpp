// Arbitrary bytes as the start of a first piece (read from the front) and as
// a self-joining executable (read from the back): the reader must refuse or
// accept without reading past what the file holds, and leave a consistent
// record either way.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/file_info.h"
#include "tests/fuzz/input_files.h"

namespace {

void CheckRecord(const FileInfoRecord& r, bool ok) {
    // A refused read always leaves -1; an accepted one a positive count.
    if (ok != (r.pieceCount > 0)) __builtin_trap();
    const CountedText* texts[] = {&r.licenseTitle, &r.licenseText, &r.commentTitle, &r.commentText,
                                  &r.autorunCommand};
    for (const CountedText* t : texts) {
        if ((t->data == nullptr) != (t->length == 0)) __builtin_trap();
        if (t->data && t->data[t->length] != '\0') __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("record.bin", data, size);

    FileInfoRecord front;
    InitFileInfo(front);
    FileInfoRecord skipped;
    InitFileInfo(skipped);
    platform::File file;
    platform::File again;
    if (file.Open(path, platform::OpenMode::Read) && again.Open(path, platform::OpenMode::Read)) {
        bool ok = SerializeFileInfo(&file, path, front, false);
        CheckRecord(front, ok);
        // Skipping the texts takes the same record, without them, and stops
        // at the same place (no text here can pass the kept texts' limit).
        bool skippedOk = SerializeFileInfo(&again, path, skipped, false, RecordTexts::Skip);
        CheckRecord(skipped, skippedOk);
        if (skippedOk != ok) __builtin_trap();
        if (skipped.licenseText.data || skipped.licenseTitle.data || skipped.commentText.data ||
            skipped.commentTitle.data || skipped.autorunCommand.data)
            __builtin_trap();
        uint64_t at = 0, skippedAt = 0;
        if (ok && (!file.QueryPosition(at) || !again.QueryPosition(skippedAt) || at != skippedAt ||
                   front.recordLength != skipped.recordLength || front.originalSize != skipped.originalSize ||
                   std::memcmp(front.originalName, skipped.originalName, sizeof front.originalName) != 0))
            __builtin_trap();
    }
    file.Close();
    again.Close();
    FreeFileInfo(front);
    FreeFileInfo(skipped);

    FileInfoRecord back;
    InitFileInfo(back);
    bool ok = SerializeFileInfo(nullptr, path, back, false);
    CheckRecord(back, ok);
    FreeFileInfo(back);
    return 0;
}
