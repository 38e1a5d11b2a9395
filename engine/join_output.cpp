#include "engine/join_output.h"

#include "common/paths.h"
#include "common/piece_names.h"
#include "platform/platform.h"

namespace {

// One folder however it is spelt, or as the file system resolves it
// (links, "..", relative to the working folder).
bool SameFolder(const std::string& a, const std::string& b) {
    if (paths::SameSpelling(a, b)) return true;
    const auto ra = platform::ResolvedPath(a.empty() ? "." : a);
    const auto rb = platform::ResolvedPath(b.empty() ? "." : b);
    return ra && rb && paths::SameSpelling(*ra, *rb);
}

}  // namespace

bool OutputIsAPiece(const std::string& output, const std::string& firstPiece) {
    const std::string outFolder = paths::Folder(output);
    const std::string outName = paths::FileName(output);
    if (paths::CaseFolded(outName) == paths::CaseFolded(paths::FileName(firstPiece)) &&
        SameFolder(outFolder, paths::Folder(firstPiece)))
        return true;
    if (platform::SameExistingFile(output, firstPiece)) return true;

    const auto zero = DerivePieceName(firstPiece, 0);
    const auto one = DerivePieceName(firstPiece, 1);
    if (!zero || !one) return false;
    const auto pattern = PatternOfPieceNames(*zero, *one);
    return pattern && PieceIndexInName(*pattern, outName) && SameFolder(outFolder, pattern->folder);
}
