#include "common/par2/repair.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "common/crc32.h"
#include "common/md5.h"
#include "common/par2/file_hashes.h"
#include "common/par2/gf16.h"
#include "common/par2/gf16_region.h"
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

// inverse * A, where A[j][i] = c_i^e_j for the known slices' constants
// c_i = 2^logs[i] and the recovery exponents e_j: rows of the product are
// summed as regions, over blocks of A's columns to bound the memory.
std::vector<uint16_t> FoldInverse(const std::vector<uint16_t>& inverse, size_t m, const std::vector<uint16_t>& logs,
                                  const std::vector<uint32_t>& exponents, unsigned threads) {
    const GfLogTables& gf = GfTables();
    const size_t count = logs.size();
    std::vector<uint16_t> product(m * count, 0);
    constexpr size_t kBlockBytes = size_t(8) << 20;
    const size_t block = std::max<size_t>(1, std::min(count, kBlockBytes / (2 * std::max<size_t>(m, 1))));
    std::vector<uint16_t> powers(m * block);
    for (size_t first = 0; first < count; first += block) {
        const size_t width = std::min(block, count - first);
        ForEachInParallel(m, threads, [&](size_t j) {
            for (size_t i = 0; i < width; ++i) powers[j * block + i] = gf.PowerOfLog(logs[first + i], exponents[j]);
        });
        ForEachInParallel(m, threads, [&](size_t l) {
            GfRegionTables tables;
            auto* target = reinterpret_cast<uint8_t*>(&product[l * count + first]);
            for (size_t j = 0; j < m; ++j) {
                if (inverse[l * m + j] == 0) continue;
                PrepareRegionTables(inverse[l * m + j], tables);
                MultiplyAddRegion(tables, reinterpret_cast<const uint8_t*>(&powers[j * block]), target, 2 * width);
            }
        });
    }
    return product;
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
    // A file of its recorded size is most likely good: its whole hash is
    // taken, two files at a time side by side on one thread. Any other file
    // there, or one whose hash differs, is checked slice by slice.
    std::vector<size_t> sized, unsized;
    for (size_t i = 0; i < set.files.size(); ++i) {
        uint64_t size = 0;
        if (!platform::FindFileSize(paths[i], size) || platform::QueryPathKind(paths[i]) != platform::PathKind::File) {
            check.files[i].state = FileState::Missing;
            check.files[i].goodSlices.assign(set.files[i].slices.size(), false);
        } else {
            (size == set.files[i].length ? sized : unsized).push_back(i);
        }
    }
    const auto checkSlices = [&](size_t i) {
        check.files[i].state = FileState::Damaged;
        if (CheckSlices(paths[i], set.files[i], set.sliceSize, check.files[i].goodSlices, control) == HashStatus::Stopped)
            halted = true;
    };
    const size_t pairs = (sized.size() + 1) / 2;
    ForEachInParallel(pairs + unsized.size(), CoderThreads(limits.threads), [&](size_t item) {
        if (item >= pairs) return checkSlices(unsized[item - pairs]);
        const size_t first = sized[2 * item];
        const size_t second = 2 * item + 1 < sized.size() ? sized[2 * item + 1] : first;
        const std::string two[2] = {paths[first], paths[second]};
        Hash16 md5[2] = {};
        uint64_t length[2] = {};
        HashStatus status[2];
        if (second != first) {
            HashWholeTwo(two, md5, length, status, control);
        } else {
            status[0] = status[1] = HashWhole(two[0], md5[0], length[0], control);
        }
        for (int k = 0; k < (second != first ? 2 : 1); ++k) {
            const size_t i = k == 0 ? first : second;
            if (status[k] == HashStatus::Stopped) halted = true;
            if (status[k] == HashStatus::Done && length[k] == set.files[i].length && md5[k] == set.files[i].md5) {
                check.files[i].state = FileState::Good;
                check.files[i].goodSlices.assign(set.files[i].slices.size(), true);
            } else {
                checkSlices(i);
            }
        }
    });
    stopped = halted || !Running(limits);
    for (const FileCheck& file : check.files) check.lostSlices += file.LostSlices();
    return check;
}

bool InvertMatrix(std::vector<uint16_t>& m, size_t n, unsigned threads) {
    const GfLogTables& gf = GfTables();
    // Gauss-Jordan on [m | identity]: each step is a region multiply-add of
    // the pivot row into every other row, the rows shared among the threads
    // once the matrix is large enough to pay for the hand-over.
    const size_t width = 2 * n;
    std::vector<uint16_t> rows(n * width, 0);
    for (size_t r = 0; r < n; ++r) {
        std::copy(m.begin() + r * n, m.begin() + (r + 1) * n, rows.begin() + r * width);
        rows[r * width + n + r] = 1;
    }
    std::unique_ptr<WorkerTeam> team;
    if (n >= 128 && threads > 1) team = std::make_unique<WorkerTeam>(threads);
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        while (pivot < n && rows[pivot * width + col] == 0) ++pivot;
        if (pivot == n) return false;
        uint16_t* top = &rows[col * width];
        if (pivot != col) std::swap_ranges(top, top + width, &rows[pivot * width]);
        const uint16_t scale = gf.Inverse(top[col]);
        for (size_t k = col; k < width; ++k) top[k] = gf.Multiply(top[k], scale);
        // The identity's half fills in only as the steps go: past the pivot
        // row's last nonzero word the other rows have nothing to gain.
        size_t used = width;
        while (used > col + 1 && top[used - 1] == 0) --used;
        const auto eliminateRow = [&](size_t r, GfRegionTables& tables) {
            uint16_t* row = &rows[r * width];
            if (r == col || row[col] == 0) return;
            PrepareRegionTables(row[col], tables);
            MultiplyAddRegion(tables, reinterpret_cast<const uint8_t*>(top + col), reinterpret_cast<uint8_t*>(row + col),
                              2 * (used - col));
        };
        std::atomic<size_t> next{0};
        const auto eliminate = [&](unsigned) {
            GfRegionTables tables;
            constexpr size_t kRun = 16;  // rows taken at once by a thread that comes free
            for (size_t first = next.fetch_add(kRun); first < n; first = next.fetch_add(kRun)) {
                for (size_t r = first; r < std::min(n, first + kRun); ++r) eliminateRow(r, tables);
            }
        };
        if (team) {
            team->Start(eliminate);
            team->Wait();
        } else {
            eliminate(0);
        }
    }
    for (size_t r = 0; r < n; ++r) std::copy(&rows[r * width + n], &rows[r * width + width], m.begin() + r * n);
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
    const std::vector<uint16_t> logs = InputSliceLogarithms(index);
    const GfLogTables& gf = GfTables();
    const unsigned threads = CoderThreads(limits.threads);

    // Any m recovery slices whose equations are independent will do; the
    // first such run of them is taken.
    std::vector<uint16_t> inverse;
    size_t firstRecovery = 0;
    bool solvable = m == 0;
    for (; !solvable && firstRecovery + m <= set.recovery.size() && firstRecovery < 8; ++firstRecovery) {
        inverse.assign(m * m, 0);
        for (size_t j = 0; j < m; ++j) {
            const uint32_t exponent = set.recovery[firstRecovery + j].exponent;
            for (size_t l = 0; l < m; ++l) inverse[j * m + l] = gf.PowerOfLog(logs[lost[l]], exponent);
        }
        solvable = InvertMatrix(inverse, m, threads);
        if (solvable) break;
    }
    if (!solvable) {
        result.status = RepairStatus::NotEnoughRecovery;
        return result;
    }
    std::vector<uint32_t> exponents(m);
    for (size_t j = 0; j < m; ++j) exponents[j] = set.recovery[firstRecovery + j].exponent;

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
    std::vector<uint16_t> knownLogs(knownCount);
    for (size_t i = 0; i < knownCount; ++i) knownLogs[i] = logs[known[i]];

    // lost = inverse * (recovery - sum over known slices of c_i^e_j * known_i).
    // The inverse is either folded into the known slices' coefficients once
    // (m*m*known word products) or applied to the coder's sums in each
    // window (m*m table set-ups and products of a window's words): the
    // cheaper is taken, so that many small slices cost what their data do.
    job.mix = std::move(inverse);
    const uint64_t windows = SlicesFor(set.sliceSize, CoderWindowBytes(job, limits));
    const uint64_t windowWords = CoderWindowBytes(job, limits) / 2 + 32;
    constexpr uint64_t kSetUpWords = 256;  // a table's set-up costs about as much as that many products
    constexpr uint64_t kMaxFoldedBytes = uint64_t(64) << 20;
    const double foldCost = double(m) * m * (knownCount + kSetUpWords);
    const double mixCost = double(windows) * m * m * (windowWords + kSetUpWords);
    const bool fold = foldCost <= mixCost && uint64_t(m) * knownCount * 2 <= kMaxFoldedBytes;
    std::vector<uint16_t> knownCoefficient;
    std::vector<uint16_t> folded;  // the inverse, kept when it is folded in
    if (fold) {
        folded.swap(job.mix);
        knownCoefficient = FoldInverse(folded, m, knownLogs, exponents, threads);
        job.coefficient = [&](size_t l, size_t input) {
            return input < knownCount ? knownCoefficient[l * knownCount + input] : folded[l * m + (input - knownCount)];
        };
    } else {
        job.coefficient = [&](size_t j, size_t input) -> uint16_t {
            if (input < knownCount) return gf.PowerOfLog(knownLogs[input], exponents[j]);
            return input - knownCount == j ? 1 : 0;
        };
    }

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
