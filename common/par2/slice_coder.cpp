#include "common/par2/slice_coder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "common/par2/gf16_region.h"
#include "common/par2/parallel.h"
#include "common/par2/recovery_set.h"
#include "platform/platform.h"
#include "platform/threads.h"

namespace par2 {
namespace {

// Inputs summed per sweep over the outputs' window: the more, the less the
// window (which outgrows the caches) travels to and from memory.
constexpr size_t kMaxBatchInputs = 128;
// Two batches are held (one summed while the next is read). Per batch the
// window's trip to memory and back is small beside the products summed into
// it, so the batches are kept small: they are a large part of the peak.
constexpr size_t kBatchBufferBytes = size_t(16) << 20;
constexpr size_t kChunkBytes = 8192;     // one output's share a worker keeps in its first-level cache
constexpr size_t kWindowAlign = 64;

// Input files stay open while the job reads them.
class Inputs {
public:
    bool Read(const SliceInput& input, uint64_t from, uint8_t* out, size_t n) {
        std::memset(out, 0, n);
        if (from >= input.length) return true;
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, input.length - from));
        platform::File* file = Open(input.path);
        return file != nullptr && file->Seek(input.offset + from) && file->Read(out, take) == take;
    }

private:
    platform::File* Open(const std::string& path) {
        auto found = m_files.find(path);
        if (found != m_files.end()) return found->second.get();
        auto file = std::make_unique<platform::File>();
        if (!file->Open(path, platform::OpenMode::Read)) return nullptr;
        if (m_files.size() > 64) m_files.clear();
        return m_files.emplace(path, std::move(file)).first->second.get();
    }
    std::map<std::string, std::unique_ptr<platform::File>> m_files;
};

struct AlignedBuffer {
    explicit AlignedBuffer(size_t bytes) : m_storage(bytes + kWindowAlign) {}
    uint8_t* Data() {
        const uintptr_t p = reinterpret_cast<uintptr_t>(m_storage.data());
        return m_storage.data() + ((kWindowAlign - p % kWindowAlign) % kWindowAlign);
    }
    std::vector<uint8_t> m_storage;
};

uint64_t WindowBytes(const CoderJob& job, const CoderLimits& limits) {
    if (job.outputs == 0) return job.sliceSize;
    // Mixed sums need a second window of outputs.
    uint64_t width = limits.memoryBytes / job.outputs / (job.mix.empty() ? 1 : 2);
    width -= width % kWindowAlign;
    width = std::max<uint64_t>(width, kWindowAlign);
    return std::min(width, job.sliceSize);
}

}  // namespace

unsigned CoderThreads(unsigned asked) {
    if (asked > 0) return std::min(asked, 64u);
    return std::min(platform::ProcessorCount(), 16u);
}

uint64_t CoderWindowBytes(const CoderJob& job, const CoderLimits& limits) { return WindowBytes(job, limits); }

uint64_t CoderPassBytes(const CoderJob& job, const CoderLimits& limits) {
    uint64_t passes = SlicesFor(job.sliceSize, WindowBytes(job, limits));
    uint64_t bytes = 0;
    for (const SliceInput& input : job.inputs) bytes += input.length;
    return passes * bytes;
}

CoderStatus RunSliceCoder(const CoderJob& job, const CoderLimits& limits, std::string& failedPath) {
    if (job.outputs == 0) return CoderStatus::Done;
    const uint64_t window = WindowBytes(job, limits);
    // Buffers hold whole packed blocks; past a short window they are zero.
    const size_t windowBytes = static_cast<size_t>((window + kPackedBlockBytes - 1) / kPackedBlockBytes * kPackedBlockBytes);
    const GfKernel kernel = BestGfKernel();
    const size_t outputs = job.outputs;
    const size_t batch = std::min({kMaxBatchInputs, std::max<size_t>(8, kBatchBufferBytes / windowBytes),
                                   std::max<size_t>(job.inputs.size(), 1)});
    // The workers sum; this thread reads the next batch meanwhile.
    WorkerTeam team(CoderThreads(limits.threads));

    AlignedBuffer outputBuffer(outputs * windowBytes);
    AlignedBuffer mixBuffer(job.mix.empty() ? 0 : outputs * windowBytes);
    // A window of one chunk uses each coefficient once: the workers set up
    // its table where they use it, rather than this thread for them all.
    const size_t chunks = (windowBytes + kChunkBytes - 1) / kChunkBytes;
    const bool tablesInWorkers = chunks == 1;
    AlignedBuffer inputBuffers[2] = {AlignedBuffer(batch * windowBytes), AlignedBuffer(batch * windowBytes)};
    std::vector<GfRegionTables> tables[2];
    if (!tablesInWorkers) {
        tables[0].resize(outputs * batch);
        tables[1].resize(outputs * batch);
    }
    Inputs files;
    uint64_t readSoFar = 0;
    const auto running = [&] { return limits.running == nullptr || limits.running->load(); };

    for (uint64_t from = 0; from < job.sliceSize; from += window) {
        const size_t width = static_cast<size_t>(std::min<uint64_t>(window, job.sliceSize - from));
        uint8_t* out = outputBuffer.Data();
        std::memset(out, 0, outputs * windowBytes);
        // Reads batch `b` into buffer `slot`, with its coefficient tables.
        const auto load = [&](size_t first, int slot) -> bool {
            const size_t count = std::min(batch, job.inputs.size() - first);
            uint8_t* in = inputBuffers[slot].Data();
            for (size_t k = 0; k < count; ++k) {
                const SliceInput& input = job.inputs[first + k];
                uint8_t* at = in + k * windowBytes;
                if (!files.Read(input, from, at, width)) {
                    failedPath = input.path;
                    return false;
                }
                std::memset(at + width, 0, windowBytes - width);
                PackRegion(kernel, at, windowBytes);
                readSoFar += std::min<uint64_t>(width, input.length > from ? input.length - from : 0);
                if (tablesInWorkers) continue;
                for (size_t o = 0; o < outputs; ++o)
                    PrepareRegionTables(job.coefficient(o, first + k), tables[slot][o * batch + k]);
            }
            return true;
        };
        if (!job.inputs.empty() && !load(0, 0)) return CoderStatus::ReadFailed;
        int slot = 0;
        for (size_t first = 0; first < job.inputs.size(); first += batch) {
            if (!running()) return CoderStatus::Stopped;
            const size_t count = std::min(batch, job.inputs.size() - first);
            const uint8_t* in = inputBuffers[slot].Data();
            const std::vector<GfRegionTables>& coef = tables[slot];
            const size_t items = chunks * outputs;
            // Work items run chunk by chunk, each over every output, so a
            // worker keeps its inputs' chunks in cache across the outputs.
            const auto sum = [&, in, count](size_t item) {
                const size_t chunk = item / outputs, o = item % outputs;
                const size_t at = chunk * kChunkBytes;
                const size_t n = std::min(kChunkBytes, windowBytes - at);
                uint8_t* target = out + o * windowBytes + at;
                GfRegionTables own;
                for (size_t k = 0; k < count; ++k) {
                    if (tablesInWorkers) {
                        const uint16_t factor = job.coefficient(o, first + k);
                        if (factor == 0) continue;
                        PrepareRegionTables(factor, own);
                    }
                    MultiplyAddPacked(kernel, tablesInWorkers ? own : coef[o * batch + k], in + k * windowBytes + at,
                                      target, n);
                }
            };
            // Taken in small runs as each worker comes free: one that loses
            // its core for a while (the machine is shared) leaves its share
            // to the others rather than holding up the batch.
            std::atomic<size_t> next{0};
            const size_t run = std::max<size_t>(1, items / (8 * size_t(team.Size())));
            const auto work = [&](unsigned) {
                for (size_t begin = next.fetch_add(run); begin < items; begin = next.fetch_add(run)) {
                    for (size_t item = begin; item < std::min(items, begin + run); ++item) sum(item);
                }
            };
            team.Start(work);
            bool loaded = true;
            if (first + batch < job.inputs.size()) loaded = load(first + batch, 1 - slot);
            team.Wait();
            if (!loaded) return CoderStatus::ReadFailed;
            if (limits.progress) limits.progress(readSoFar);
            slot = 1 - slot;
        }
        if (!job.mix.empty()) {
            // Each mixed output from all the sums, outputs shared among the workers.
            uint8_t* mixed = mixBuffer.Data();
            std::atomic<size_t> next{0};
            team.Start([&](unsigned) {
                GfRegionTables own;
                for (size_t l = next++; l < outputs; l = next++) {
                    uint8_t* target = mixed + l * windowBytes;
                    std::memset(target, 0, windowBytes);
                    for (size_t j = 0; j < outputs; ++j) {
                        const uint16_t factor = job.mix[l * outputs + j];
                        if (factor == 0) continue;
                        PrepareRegionTables(factor, own);
                        MultiplyAddPacked(kernel, own, out + j * windowBytes, target, windowBytes);
                    }
                }
            });
            team.Wait();
            out = mixed;
        }
        for (size_t o = 0; o < outputs; ++o) {
            UnpackRegion(kernel, out + o * windowBytes, windowBytes);
            if (!job.emit(o, from, out + o * windowBytes, width)) return CoderStatus::EmitFailed;
        }
    }
    return CoderStatus::Done;
}

}  // namespace par2
