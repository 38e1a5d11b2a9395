#include "common/par2/creator.h"

#include <algorithm>
#include <mutex>

#include "common/md5.h"
#include "common/par2/file_hashes.h"
#include "common/par2/gf16.h"
#include "common/par2/packets.h"
#include "common/par2/parallel.h"
#include "platform/platform.h"

namespace par2 {
namespace {

std::string Padded(uint32_t value, int width) {
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
    return text;
}

struct Output {
    platform::File file;
    std::vector<uint32_t> exponents;
    uint64_t firstPacketAt = 0;
};

}  // namespace

std::string PlainName(const std::string& path) {
    size_t cut = path.size();
    while (cut > 0 && !platform::IsPathSeparator(path[cut - 1])) --cut;
    return path.substr(cut);
}

std::vector<RecoveryFileName> RecoveryFileNames(const std::string& basePath, uint32_t recoveryCount) {
    std::vector<RecoveryFileName> names{{basePath + ".par2", 0, 0}};
    const int width = static_cast<int>(std::to_string(recoveryCount).size());
    uint32_t first = 0, size = 1;
    while (first < recoveryCount) {
        const uint32_t count = std::min(size, recoveryCount - first);
        names.push_back({basePath + ".vol" + Padded(first, width) + "+" + Padded(count, width) + ".par2", first, count});
        first += count;
        size *= 2;
    }
    return names;
}

uint64_t ChooseSliceSize(uint64_t pieceBytes, uint64_t totalBytes, uint32_t targetSlices) {
    targetSlices = std::max<uint32_t>(1, std::min<uint32_t>(targetSlices, kMaxInputSlices / 2));
    // Smaller slices than this only add packet overhead and work.
    const uint64_t ideal = std::max<uint64_t>(kMinSliceBytes, totalBytes / targetSlices);
    uint64_t slice = ideal;
    if (pieceBytes > 0 && pieceBytes <= ideal) {
        slice = pieceBytes;  // one slice a piece
    } else if (pieceBytes > ideal) {
        // Whole slices to a piece: the most that keep each near the ideal.
        const uint64_t perPiece = pieceBytes / ideal;
        slice = pieceBytes / perPiece + (pieceBytes % perPiece != 0 ? 1 : 0);
    }
    slice += (4 - slice % 4) % 4;
    // Pieces that are not all alike may need more slices than planned:
    // never past what the format can number.
    while (totalBytes / slice + 1 > kMaxInputSlices / 2) slice *= 2;
    return slice;
}

uint32_t RecoveryCountFor(uint64_t inputSlices, unsigned percent) {
    const uint64_t count = (inputSlices * percent + 99) / 100;
    return static_cast<uint32_t>(std::max<uint64_t>(1, std::min<uint64_t>(count, kMaxInputSlices)));
}

CreateResult CreateRecoveryFiles(const CreateRequest& request, const CoderLimits& limits,
                                 const std::function<void(uint64_t, uint64_t)>& progress) {
    CreateResult result;
    std::vector<Output> outputs;
    const auto fail = [&](CreateStatus status, const std::string& path) {
        result.status = status;
        result.path = path;
        for (Output& output : outputs) output.file.Close();
        for (const std::string& written : result.written) platform::RemoveFile(written);
        result.written.clear();
        return result;
    };
    const auto running = [&] { return limits.running == nullptr || limits.running->load(); };

    // The inputs' sizes first: the total is what progress counts against.
    std::vector<std::string> paths;
    uint64_t total = 0;
    for (const std::string& path : request.paths) {
        uint64_t size = 0;
        platform::File probe;
        if (!probe.Open(path, platform::OpenMode::Read) || !probe.QuerySize(size)) return fail(CreateStatus::ReadFailed, path);
        if (size == 0) continue;
        paths.push_back(path);
        total += size;
    }
    uint64_t slices = 0;
    for (const std::string& path : paths) {
        uint64_t size = 0;
        platform::File probe;
        if (probe.Open(path, platform::OpenMode::Read) && probe.QuerySize(size)) slices += SlicesFor(size, request.sliceSize);
    }
    if (slices > kMaxInputSlices || request.recoveryCount > kMaxInputSlices) return fail(CreateStatus::TooManySlices, "");

    RecoverySet set;
    set.sliceSize = request.sliceSize;
    set.files.resize(paths.size());
    std::atomic<uint64_t> done{0};
    std::mutex progressMutex;
    uint64_t grandTotal = total;  // grows by the coder's reads once known
    const auto report = [&](uint64_t value) {
        if (!progress) return;
        std::lock_guard<std::mutex> lock(progressMutex);
        progress(value, grandTotal);
    };
    HashControl control;
    control.running = limits.running;
    control.hashed = [&](uint64_t n) { report(done += n); };
    std::vector<HashStatus> statuses(paths.size(), HashStatus::Done);
    ForEachInParallel(paths.size(), CoderThreads(limits.threads), [&](size_t i) {
        statuses[i] = HashFile(paths[i], request.sliceSize, set.files[i], control);
        set.files[i].name = PlainName(paths[i]);
        set.files[i].id = FileIdOf(set.files[i].md5First16k, set.files[i].length, set.files[i].name);
    });
    for (size_t i = 0; i < paths.size(); ++i) {
        if (statuses[i] == HashStatus::Stopped || !running()) return fail(CreateStatus::Stopped, "");
        if (statuses[i] != HashStatus::Done) return fail(CreateStatus::ReadFailed, paths[i]);
    }
    // The set's order is the identifiers' order; the inputs follow it.
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return IdLess(set.files[a].id, set.files[b].id); });
    std::vector<ProtectedFile> sorted;
    std::vector<std::string> sortedPaths;
    for (size_t i : order) {
        sorted.push_back(std::move(set.files[i]));
        sortedPaths.push_back(paths[i]);
    }
    set.files = std::move(sorted);
    const std::string mainBody = MainPacketBody(set.sliceSize, set.files);
    const Md5Digest setDigest = Md5(mainBody.data(), mainBody.size());
    std::copy(setDigest.begin(), setDigest.end(), set.id.begin());
    const std::string critical = CriticalPackets(set, request.creator);

    // Every file gets the set's description after its recovery slices;
    // the slices' packets are written as their data come, and their
    // headers, whose hash covers the data, at the end.
    const std::vector<RecoveryFileName> names = RecoveryFileNames(request.basePath, request.recoveryCount);
    outputs.resize(names.size());
    std::vector<std::pair<size_t, uint64_t>> slotOf;  // recovery slice -> output, data offset
    const uint64_t packetBytes = kPacketHeaderBytes + 4 + set.sliceSize;
    for (size_t f = 0; f < names.size(); ++f) {
        if (!outputs[f].file.Open(names[f].path, platform::OpenMode::CreateNew))
            return fail(CreateStatus::WriteFailed, names[f].path);
        result.written.push_back(names[f].path);
        for (uint32_t j = 0; j < names[f].count; ++j) {
            slotOf.emplace_back(f, j * packetBytes + kPacketHeaderBytes + 4);
            outputs[f].exponents.push_back(names[f].firstExponent + j);
        }
        if (!outputs[f].file.Seek(names[f].count * packetBytes) || !outputs[f].file.Write(critical.data(), critical.size()))
            return fail(CreateStatus::WriteFailed, names[f].path);
    }

    CoderJob job;
    job.sliceSize = set.sliceSize;
    const std::vector<uint16_t> logs = InputSliceLogarithms(slices);
    const GfLogTables& gf = GfTables();
    for (size_t f = 0; f < set.files.size(); ++f) {
        for (uint64_t s = 0; s < set.files[f].slices.size(); ++s) {
            const uint64_t offset = s * set.sliceSize;
            job.inputs.push_back({sortedPaths[f], offset, std::min(set.sliceSize, set.files[f].length - offset)});
        }
    }
    job.outputs = request.recoveryCount;
    job.coefficient = [&](size_t output, size_t input) { return gf.PowerOfLog(logs[input], static_cast<uint32_t>(output)); };
    std::vector<Md5Hasher> hashes(job.outputs);
    for (size_t o = 0; o < job.outputs; ++o) StartRecoverySliceHash(hashes[o], set.id, static_cast<uint32_t>(o));
    std::string failed;
    job.emit = [&](size_t output, uint64_t offset, const uint8_t* data, size_t n) {
        Output& out = outputs[slotOf[output].first];
        hashes[output].Update(data, n);
        if (out.file.Seek(slotOf[output].second + offset) && out.file.Write(data, n)) return true;
        failed = names[slotOf[output].first].path;
        return false;
    };
    const uint64_t hashedBytes = total;
    grandTotal = total + CoderPassBytes(job, limits);
    CoderLimits coderLimits = limits;
    coderLimits.progress = [&](uint64_t read) { report(hashedBytes + read); };
    std::string unreadable;
    switch (RunSliceCoder(job, coderLimits, unreadable)) {
        case CoderStatus::Done: break;
        case CoderStatus::Stopped: return fail(CreateStatus::Stopped, "");
        case CoderStatus::ReadFailed: return fail(CreateStatus::ReadFailed, unreadable);
        case CoderStatus::EmitFailed: return fail(CreateStatus::WriteFailed, failed);
    }
    for (size_t o = 0; o < job.outputs; ++o) {
        Output& out = outputs[slotOf[o].first];
        const Md5Digest digest = hashes[o].Finish();
        Hash16 hash;
        std::copy(digest.begin(), digest.end(), hash.begin());
        const std::string header = RecoverySliceHeader(set.id, set.sliceSize, static_cast<uint32_t>(o), hash);
        if (!out.file.Seek(slotOf[o].second - header.size()) || !out.file.Write(header.data(), header.size()))
            return fail(CreateStatus::WriteFailed, names[slotOf[o].first].path);
    }
    for (size_t f = 0; f < outputs.size(); ++f) {
        if (!outputs[f].file.Close()) return fail(CreateStatus::WriteFailed, names[f].path);
    }
    report(grandTotal);
    return result;
}

}  // namespace par2
