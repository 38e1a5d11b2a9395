// The one computation behind making recovery slices and rebuilding lost
// ones: outputs[o] = sum over inputs i of coefficient(o, i) * input[i], over
// whole slices, streamed from files in windows so that memory stays bounded
// whatever the set's size, on several threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace par2 {

// One input slice: `length` bytes of `path` from `offset` (the rest of the
// slice reads as zeros).
struct SliceInput {
    std::string path;
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct CoderLimits {
    unsigned threads = 0;                   // 0: one per core, at most 16
    size_t memoryBytes = size_t(128) << 20;  // for the outputs' window
    const std::atomic<bool>* running = nullptr;
    // Input bytes read so far, after each batch.
    std::function<void(uint64_t)> progress;
};

enum class CoderStatus { Done, Stopped, ReadFailed, EmitFailed };

struct CoderJob {
    uint64_t sliceSize = 0;
    std::vector<SliceInput> inputs;
    size_t outputs = 0;
    std::function<uint16_t(size_t output, size_t input)> coefficient;
    // When set (outputs x outputs, row-major), each window's sums are
    // multiplied by this matrix before they are emitted.
    std::vector<uint16_t> mix;
    // Each output's bytes [offset, offset + n), windows in ascending order.
    std::function<bool(size_t output, uint64_t offset, const uint8_t* data, size_t n)> emit;
};

// The window width the job will use, and so the input bytes it reads in all.
uint64_t CoderWindowBytes(const CoderJob& job, const CoderLimits& limits);
uint64_t CoderPassBytes(const CoderJob& job, const CoderLimits& limits);

CoderStatus RunSliceCoder(const CoderJob& job, const CoderLimits& limits, std::string& failedPath);

unsigned CoderThreads(unsigned asked);

}  // namespace par2
