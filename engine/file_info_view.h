// The lines that describe a piece set, and the view that shows them.
#pragma once

#include <string>

#include "common/file_info.h"
#include "engine/ui.h"

// The six lines, and a seventh, "Joined as:", when the join here would write
// the file under a stand-in.
std::string BuildFileInfoText(const FileInfoRecord& record);

// What shows that a join gives back the original bytes: a strong set's
// authenticated chunks (its recorded checksum is a decoy), the recorded
// CRC-32, or nothing.
enum class ContentCheck { Authenticated, Crc32, None };
ContentCheck ContentCheckOf(const FileInfoRecord& record);
// The "CRC check?" line's answer: "Yes (authenticated)", "Yes" or "No".
const char* ContentCheckShown(const FileInfoRecord& record);

enum class FileInfoResult {
    Shown,           // the six lines are in the page's information box
    Unavailable,     // no valid record: the box says "File info could not be retrieved!"
    NotAFirstPiece,  // a valid record under a name unlike a first piece's: nothing shown
    Refused,         // an "Error" box: a path too long, a file missing or unreadable
};

// Reads the record of the first piece at `path` with the view's checks,
// telling nothing to anyone: for Refused, `refusal` is the error text; for
// Shown and NotAFirstPiece, `record` is valid.
// With `programs`, a self-joining program is described by the record at
// its end.
FileInfoResult ReadViewedRecord(const std::string& path, FileInfoRecord& record, const char*& refusal,
                                bool programs = false);

// Reads the record of the page's source file and shows it in the page's
// information box, or says why not.
FileInfoResult ViewFileInformation(IJoinPageView& page, IPrompter& prompter);
