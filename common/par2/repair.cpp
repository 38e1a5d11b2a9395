#include "common/par2/repair.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/crc32.h"
#include "common/md5.h"
#include "common/par2/file_hashes.h"
#include "common/par2/gf16.h"
#include "common/par2/parallel.h"
#include "platform/platform.h"

namespace par2 {
namespace {

constexpr size_t kCopyBytes = 1 << 20;

bool Running(const CoderLimits& limits) { return limits.running == nullptr || limits.running->load(); }

// The checksums of a rebuilt slice as its windows arrive.
struct RebuiltSlice {
    Md5Hasher md5;
    uint32_t crc = kCrc32Initial;
};

// Copies the good slices of a damaged file to the same places of its
// rebuild; false when a read or write fails.
bool CopyGoodSlices(const std::string& from, platform::File& to, const ProtectedFile& file, uint64_t sliceSize,
                    const FileCheck& check) {
    platform::File in;
    if (!in.Open(from, platform::OpenMode::Read)) return false;
    std::vector<uint8_t> buffer(kCopyBytes);
    for (size_t s = 0; s < file.slices.size(); ++s) {
        if (!check.goodSlices[s]) continue;
        const uint64_t at = s * sliceSize;
        uint64_t left = std::min(sliceSize, file.length - at);
        if (!in.Seek(at) || !to.Seek(at)) return false;
        while (left > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
            if (in.Read(buffer.data(), n) != n || !to.Write(buffer.data(), n)) return false;
            left -= n;
        }
    }
    return true;
}

}  // namespace

size_t FileCheck::LostSlices() const { return static_cast<size_t>(std::count(goodSlices.begin(), goodSlices.end(), false)); }

bool SetCheck::AllGood() const {
    return std::all_of(files.begin(), files.end(), [](const FileCheck& f) { return f.state == FileState::Good; });
}

std::string RebuildPath(const std::string& path) { return path + ".rebuild"; }

SetCheck CheckSet(const RecoverySet& set, const std::vector<std::string>& paths, const CoderLimits& limits,
                  const std::function<void(uint64_t, uint64_t)>& progress, bool& stopped) {
    SetCheck check;
    check.files.resize(set.files.size());
    check.recoverySlices = set.recovery.size();
    uint64_t total = 0;
    for (const ProtectedFile& file : set.files) total += file.length;
    std::atomic<uint64_t> done{0};
    std::mutex progressMutex;
    HashControl control;
    control.running = limits.running;
    control.hashed = [&](uint64_t n) {
        const uint64_t now = done += n;
        if (!progress) return;
        std::lock_guard<std::mutex> lock(progressMutex);
        progress(std::min(now, total), total);
    };
    std::atomic<bool> halted{false};
    ForEachInParallel(set.files.size(), CoderThreads(limits.threads), [&](size_t i) {
        const ProtectedFile& file = set.files[i];
        FileCheck& result = check.files[i];
        uint64_t size = 0;
        if (!platform::FindFileSize(paths[i], size) || platform::QueryPathKind(paths[i]) != platform::PathKind::File) {
            result.state = FileState::Missing;
            result.goodSlices.assign(file.slices.size(), false);
            return;
        }
        if (size == file.length) {
            Hash16 md5{};
            uint64_t length = 0;
            const HashStatus status = HashWhole(paths[i], md5, length, control);
            if (status == HashStatus::Stopped) halted = true;
            if (status == HashStatus::Done && length == file.length && md5 == file.md5) {
                result.state = FileState::Good;
                result.goodSlices.assign(file.slices.size(), true);
                return;
            }
        }
        result.state = FileState::Damaged;
        if (CheckSlices(paths[i], file, set.sliceSize, result.goodSlices, control) == HashStatus::Stopped) halted = true;
    });
    stopped = halted || !Running(limits);
    for (const FileCheck& file : check.files) check.lostSlices += file.LostSlices();
    return check;
}

bool InvertMatrix(std::vector<uint16_t>& m, size_t n) {
    std::vector<uint16_t> inverse(n * n, 0);
    for (size_t i = 0; i < n; ++i) inverse[i * n + i] = 1;
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        while (pivot < n && m[pivot * n + col] == 0) ++pivot;
        if (pivot == n) return false;
        if (pivot != col) {
            for (size_t k = 0; k < n; ++k) {
                std::swap(m[pivot * n + k], m[col * n + k]);
                std::swap(inverse[pivot * n + k], inverse[col * n + k]);
            }
        }
        const uint16_t scale = GfDivide(1, m[col * n + col]);
        for (size_t k = 0; k < n; ++k) {
            m[col * n + k] = GfMultiply(m[col * n + k], scale);
            inverse[col * n + k] = GfMultiply(inverse[col * n + k], scale);
        }
        for (size_t row = 0; row < n; ++row) {
            const uint16_t factor = m[row * n + col];
            if (row == col || factor == 0) continue;
            for (size_t k = 0; k < n; ++k) {
                m[row * n + k] ^= GfMultiply(factor, m[col * n + k]);
                inverse[row * n + k] ^= GfMultiply(factor, inverse[col * n + k]);
            }
        }
    }
    m.swap(inverse);
    return true;
}

RepairResult RepairSet(const RecoverySet& set, const std::vector<std::string>& paths, const SetCheck& check,
                       const CoderLimits& limits, const std::function<void(uint64_t, uint64_t)>& progress) {
    RepairResult result;
    std::vector<size_t> broken;
    for (size_t f = 0; f < set.files.size(); ++f) {
        // A file with no path is not the caller's to write.
        if (check.files[f].state != FileState::Good && !paths[f].empty()) broken.push_back(f);
    }
    if (broken.empty()) return result;

    // Slices in set order: the lost ones are the unknowns.
    std::vector<size_t> lost;  // global slice index
    std::vector<std::pair<size_t, size_t>> lostAt;  // file, slice
    std::vector<size_t> known;
    std::vector<std::pair<size_t, size_t>> knownAt;
    size_t index = 0;
    for (size_t f = 0; f < set.files.size(); ++f) {
        for (size_t s = 0; s < set.files[f].slices.size(); ++s, ++index) {
            if (check.files[f].goodSlices[s]) {
                known.push_back(index);
                knownAt.emplace_back(f, s);
            } else {
                lost.push_back(index);
                lostAt.emplace_back(f, s);
            }
        }
    }
    const size_t m = lost.size();
    if (m > set.recovery.size()) {
        result.status = RepairStatus::NotEnoughRecovery;
        return result;
    }
    const std::vector<uint16_t> bases = InputSliceConstants(index);

    // Any m recovery slices whose equations are independent will do; the
    // first such run of them is taken.
    std::vector<uint16_t> inverse;
    size_t firstRecovery = 0;
    bool solvable = m == 0;
    for (; !solvable && firstRecovery + m <= set.recovery.size() && firstRecovery < 8; ++firstRecovery) {
        inverse.assign(m * m, 0);
        for (size_t j = 0; j < m; ++j) {
            for (size_t l = 0; l < m; ++l)
                inverse[j * m + l] = GfPower(bases[lost[l]], set.recovery[firstRecovery + j].exponent);
        }
        solvable = InvertMatrix(inverse, m);
        if (solvable) break;
    }
    if (!solvable) {
        result.status = RepairStatus::NotEnoughRecovery;
        return result;
    }

    // lost[l] = sum_j inverse[l][j] * (recovery[j] - sum_known c_i^e_j * known[i]):
    // each known slice's coefficient folds the inverse in.
    std::vector<uint16_t> knownCoefficient(m * known.size());
    ForEachInParallel(m, CoderThreads(limits.threads), [&](size_t l) {
        for (size_t i = 0; i < known.size(); ++i) {
            uint16_t sum = 0;
            for (size_t j = 0; j < m; ++j)
                sum ^= GfMultiply(inverse[l * m + j], GfPower(bases[known[i]], set.recovery[firstRecovery + j].exponent));
            knownCoefficient[l * known.size() + i] = sum;
        }
    });

    CoderJob job;
    job.sliceSize = set.sliceSize;
    for (const auto& [f, s] : knownAt) {
        const uint64_t offset = s * set.sliceSize;
        job.inputs.push_back({paths[f], offset, std::min(set.sliceSize, set.files[f].length - offset)});
    }
    for (size_t j = 0; j < m; ++j) {
        const RecoverySliceLocation& r = set.recovery[firstRecovery + j];
        job.inputs.push_back({r.path, r.dataOffset, set.sliceSize});
    }
    job.outputs = m;
    const size_t knownCount = known.size();
    job.coefficient = [&](size_t l, size_t input) {
        return input < knownCount ? knownCoefficient[l * knownCount + input] : inverse[l * m + (input - knownCount)];
    };

    // Every broken file is rebuilt whole beside itself.
    std::vector<platform::File> rebuilds(set.files.size());
    const auto discard = [&] {
        for (size_t f : broken) {
            rebuilds[f].Close();
            platform::RemoveFile(RebuildPath(paths[f]));
        }
    };
    for (size_t f : broken) {
        // A file of that name is a rebuild an earlier run left, or a trap:
        // gone first, never written through.
        const std::string temporary = RebuildPath(paths[f]);
        platform::RemoveFile(temporary);
        if (!rebuilds[f].Open(temporary, platform::OpenMode::CreateNew)) {
            discard();
            return {RepairStatus::WriteFailed, temporary, {}};
        }
        if (check.files[f].state == FileState::Damaged &&
            !CopyGoodSlices(paths[f], rebuilds[f], set.files[f], set.sliceSize, check.files[f])) {
            discard();
            return {RepairStatus::ReadFailed, paths[f], {}};
        }
    }
    std::vector<RebuiltSlice> sums(m);
    std::string failed;
    job.emit = [&](size_t l, uint64_t offset, const uint8_t* data, size_t n) {
        sums[l].md5.Update(data, n);
        sums[l].crc = Crc32Update(sums[l].crc, data, n);
        const auto [f, s] = lostAt[l];
        if (!rebuilds[f].IsOpen()) return true;  // solved for, not rebuilt
        const uint64_t at = s * set.sliceSize + offset;
        if (at >= set.files[f].length) return true;  // the padding of a short last slice
        const size_t keep = static_cast<size_t>(std::min<uint64_t>(n, set.files[f].length - at));
        if (rebuilds[f].Seek(at) && rebuilds[f].Write(data, keep)) return true;
        failed = RebuildPath(paths[f]);
        return false;
    };
    uint64_t total = CoderPassBytes(job, limits);
    uint64_t lengths = 0;
    for (size_t f : broken) lengths += set.files[f].length;
    total += lengths;
    CoderLimits coderLimits = limits;
    coderLimits.progress = [&](uint64_t read) {
        if (progress) progress(read, total);
    };
    std::string unreadable;
    const CoderStatus coded = RunSliceCoder(job, coderLimits, unreadable);
    if (coded != CoderStatus::Done) {
        discard();
        if (coded == CoderStatus::Stopped) return {RepairStatus::Stopped, "", {}};
        if (coded == CoderStatus::ReadFailed) return {RepairStatus::ReadFailed, unreadable, {}};
        return {RepairStatus::WriteFailed, failed, {}};
    }
    std::vector<bool> sliceOk(m);
    for (size_t l = 0; l < m; ++l) {
        const Md5Digest digest = sums[l].md5.Finish();
        const SliceChecksum& expected = set.files[lostAt[l].first].slices[lostAt[l].second];
        sliceOk[l] = std::equal(digest.begin(), digest.end(), expected.md5.begin()) && ~sums[l].crc == expected.crc;
    }
    // Each rebuild is checked whole before it takes the file's name.
    const uint64_t codedBytes = total - lengths;
    uint64_t verified = 0;
    for (size_t f : broken) {
        const std::string temporary = RebuildPath(paths[f]);
        // On the disk before it replaces anything.
        bool good = rebuilds[f].Sync() && rebuilds[f].Close();
        for (size_t l = 0; l < m; ++l) good = good && (lostAt[l].first != f || sliceOk[l]);
        Hash16 md5{};
        uint64_t length = 0;
        HashControl control;
        control.running = limits.running;
        if (good) {
            const HashStatus status = HashWhole(temporary, md5, length, control);
            if (status == HashStatus::Stopped) {
                discard();
                return {RepairStatus::Stopped, "", result.repaired};
            }
            good = status == HashStatus::Done && length == set.files[f].length && md5 == set.files[f].md5;
        }
        if (!good) {
            platform::RemoveFile(temporary);
            result.status = RepairStatus::VerifyFailed;
            result.path = paths[f];
            continue;
        }
        if (!platform::RenameReplacing(temporary, paths[f])) {
            platform::RemoveFile(temporary);
            result.status = RepairStatus::WriteFailed;
            result.path = paths[f];
            continue;
        }
        size_t cut = paths[f].size();
        while (cut > 0 && !platform::IsPathSeparator(paths[f][cut - 1])) --cut;
        platform::SyncFolder(cut > 0 ? paths[f].substr(0, cut) : std::string("."));
        result.repaired.push_back(f);
        verified += length;
        if (progress) progress(codedBytes + verified, total);
    }
    return result;
}

}  // namespace par2
