// The CRC-32 of a whole file read by several threads at once, and the
// combination of checksums of consecutive byte runs. One core reads a
// cached file back at only a fraction of what the memory can deliver.
#include <algorithm>
#include <atomic>
#include <vector>

#include "common/crc32.h"
#include "common/io_buffer.h"
#include "platform/platform.h"
#include "platform/threads.h"

namespace {

constexpr uint32_t kXToThe0 = 0x80000000;  // reflected: the top bit is x^0

// a * b modulo the polynomial, both reflected.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t bit = kXToThe0; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ kCrc32Polynomial : b >> 1;
    }
    return product;
}

// x^(8 * bytes) modulo the polynomial, from the squares of x^8.
uint32_t XToTheBitsOf(uint64_t bytes) {
    uint32_t result = kXToThe0;
    uint32_t square = kXToThe0 >> 8;  // x^8
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1) result = MultiplyModP(square, result);
        square = MultiplyModP(square, square);
    }
    return result;
}

// The threads take turns by chunks, so that all of them read close to one
// another: a disk then still sees one stream, not one per thread.
constexpr uint64_t kChunkBytes = 1u << 20;

struct Work {
    const std::string& path;
    uint64_t size;
    const std::atomic<bool>* running;
    std::vector<uint32_t> chunkCrcs;  // finished checksum of each chunk
    std::atomic<unsigned long> status{0};
};

bool IsRunning(const std::atomic<bool>* running) {
    return running == nullptr || running->load(std::memory_order_relaxed);
}

void Fault(Work& work, unsigned long status) {
    unsigned long none = 0;
    work.status.compare_exchange_strong(none, status);
}

// Chunks first, first + step, ... in read blocks, stopping before a block
// once the flag is clear. A chunk that comes up short, for a failed read or
// a file grown shorter, is a fault: its checksum is not that of its bytes.
void ChecksumChunks(Work& work, size_t first, size_t step) {
    platform::File file;
    if (!file.Open(work.path, platform::OpenMode::Read)) return Fault(work, platform::LastError());
    const IoBuffer block = AllocateIoBuffer(kCrcReadBlockBytes);
    for (size_t k = first; k < work.chunkCrcs.size() && IsRunning(work.running); k += step) {
        const uint64_t start = k * kChunkBytes;
        if (!file.Seek(start)) return Fault(work, kCrcStatusFault);
        uint32_t crc = kCrc32Initial;
        for (uint64_t left = std::min(kChunkBytes, work.size - start); left > 0 && IsRunning(work.running);) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(left, kCrcReadBlockBytes));
            const size_t got = file.Read(block.get(), want);
            crc = Crc32Update(crc, block.get(), got);
            left -= got;
            if (got < want) return Fault(work, kCrcStatusFault);
        }
        work.chunkCrcs[k] = ~crc;
    }
}

}  // namespace

uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t secondLength) {
    return MultiplyModP(XToTheBitsOf(secondLength), first) ^ second;
}

unsigned long CCrcChecker::ChecksumFileParallel(const std::string& path, uint32_t& checksum, unsigned threads) {
    checksum = 0;
    uint64_t size = 0;
    {
        platform::File file;
        if (!file.Open(path, platform::OpenMode::Read)) return platform::LastError();
        if (!file.QuerySize(size)) return kCrcStatusSize;
    }
    const size_t chunks = static_cast<size_t>((size + kChunkBytes - 1) / kChunkBytes);
    Work work{path, size, m_running, std::vector<uint32_t>(chunks)};
    const size_t wanted = std::min<size_t>({std::max(threads, 1u), platform::ProcessorCount(),
                                            std::max<size_t>(chunks, 1)});

    std::vector<platform::Thread> helpers;
    helpers.reserve(wanted - 1);
    while (helpers.size() + 1 < wanted) {
        const size_t first = helpers.size() + 1;
        platform::Thread helper;
        // Fewer threads than asked: this one takes the chunks left over.
        if (!platform::StartThread(helper, [&work, first, wanted] { ChecksumChunks(work, first, wanted); })) break;
        helpers.push_back(std::move(helper));
    }
    ChecksumChunks(work, 0, wanted);
    for (size_t first = helpers.size() + 1; first < wanted; ++first) ChecksumChunks(work, first, wanted);
    for (platform::Thread& helper : helpers) helper.Join();

    const uint32_t shift = XToTheBitsOf(kChunkBytes);
    for (size_t k = 0; k < chunks; ++k) {
        const uint64_t length = std::min(kChunkBytes, size - k * kChunkBytes);
        const uint32_t power = length == kChunkBytes ? shift : XToTheBitsOf(length);
        checksum = MultiplyModP(power, checksum) ^ work.chunkCrcs[k];
    }
    return work.status.load();
}
