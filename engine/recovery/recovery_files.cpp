#include "engine/recovery/recovery_files.h"

#include <algorithm>

#include "common/par2/creator.h"
#include "common/paths.h"
#include "common/piece_names.h"
#include "platform/platform.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Slices no larger than the largest file they cut: a larger one would be
// hashed as zeros up to its size, bytes that no file holds. A set whose
// recovery slices arrived has had that size read in full already.
bool SliceSizeFitsFiles(const par2::RecoverySet& set) {
    if (!set.recovery.empty()) return true;
    uint64_t longest = 0;
    for (const par2::ProtectedFile& file : set.files) longest = std::max(longest, file.length);
    return set.sliceSize <= longest + 3;
}

}  // namespace

std::vector<std::string> RecoveryFilesOf(const std::string& firstPiece) {
    const std::string base = BasePathOfSet(firstPiece);
    const std::string folder = paths::Folder(base);
    const std::string stem = paths::FileName(base);
    std::vector<std::string> found;
    for (const std::string& name : platform::ListFolderFiles(folder)) {
        const bool index = name == stem + ".par2";
        const bool volume = name.size() > stem.size() + 9 && name.compare(0, stem.size() + 4, stem + ".vol") == 0 &&
                            EndsWith(name, ".par2");
        if (index || volume) found.push_back(paths::Join(folder, name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<par2::RecoverySet> SetsProtecting(const par2::PacketReader& reader, const std::string& firstPiece) {
    std::vector<par2::RecoverySet> sets = reader.CompleteSets();
    const std::string firstName = paths::FileName(firstPiece);
    const auto unusable = [&](const par2::RecoverySet& set) {
        const bool protectsFirst = std::any_of(set.files.begin(), set.files.end(),
                                               [&](const par2::ProtectedFile& f) { return f.name == firstName; });
        return !protectsFirst || !SliceSizeFitsFiles(set);
    };
    sets.erase(std::remove_if(sets.begin(), sets.end(), unusable), sets.end());
    return sets;
}

std::optional<RecoveryData> FindRecoveryData(const std::string& firstPiece) {
    const std::vector<std::string> files = RecoveryFilesOf(firstPiece);
    if (files.empty()) return std::nullopt;
    par2::PacketReader reader;
    for (const std::string& path : files) reader.AddFile(path);
    std::vector<par2::RecoverySet> sets = SetsProtecting(reader, firstPiece);
    if (sets.empty()) return std::nullopt;
    const std::optional<par2::Hash16> indexSet = reader.MainSetOf(BasePathOfSet(firstPiece) + ".par2");
    auto chosen = std::max_element(sets.begin(), sets.end(), [&](const par2::RecoverySet& a, const par2::RecoverySet& b) {
        const bool aIndex = indexSet && a.id == *indexSet, bIndex = indexSet && b.id == *indexSet;
        if (aIndex != bIndex) return bIndex;
        return a.recovery.size() < b.recovery.size();
    });
    RecoveryData data;
    data.set = std::move(*chosen);
    // Only the set's own pieces: a name in the recovery files never
    // chooses what is written.
    std::vector<std::string> names;
    for (int i = 0; i <= static_cast<int>(data.set.files.size()); ++i) {
        if (std::optional<std::string> name = PieceNameInSet(firstPiece, i)) names.push_back(*name);
    }
    std::vector<size_t> rank;
    for (size_t f = 0; f < data.set.files.size(); ++f) {
        const auto piece = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& n) { return paths::FileName(n) == data.set.files[f].name; });
        data.paths.push_back(piece == names.end() ? std::string() : *piece);
        rank.push_back(static_cast<size_t>(piece - names.begin()));
        (piece == names.end() ? data.others : data.pieceOrder).push_back(f);
    }
    std::stable_sort(data.pieceOrder.begin(), data.pieceOrder.end(), [&](size_t a, size_t b) { return rank[a] < rank[b]; });
    return data;
}
