// Where a join may write: a plain file name inside the destination folder,
// never one of the pieces it reads.
#pragma once

#include <optional>
#include <string>

#include "engine/output_name.h"

// True when `output` would be the first piece itself or a file the set's
// pieces are looked up under (any index), however either path is spelled.
bool OutputIsAPiece(const std::string& output, const std::string& firstPiece);
