// Where a join may write: a plain file name inside the destination folder,
// never one of the pieces it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The plain file name of a recorded original name: the text after its last
// '/', '\' or ':' (folder parts and drives dropped). Nothing when that
// leaves no usable name: empty, only dots and spaces, a device name, or a
// name with a control character.
std::optional<std::string> PlainOutputName(const std::string& recorded);

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and the superscript digits), CONIN$,
// CONOUT$, CLOCK$; in any case, with or without an extension.
bool IsReservedDeviceName(const std::string& name);

// True when `output` is named as the first piece itself or as one of the
// `pieceCount` pieces of the set, however the folders are spelled. Links
// and hard links show only in the file system: the join compares the
// files themselves when it opens them.
bool OutputIsAPiece(const std::string& output, const std::string& firstPiece, int32_t pieceCount);
