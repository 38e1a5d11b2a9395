// Throughput of the codecs against peers measured in the same run: the CRC
// methods against zlib's crc32, the XOR cipher against a plain byte loop,
// and the LZO block codec on three kinds of data.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/ciphers.h"
#include "common/crc32.h"
#include "common/lzo_block.h"

namespace {

constexpr size_t kBufferBytes = size_t(256) << 20;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

// Best of kRuns, in seconds.
double BestSeconds(const std::function<void()>& work) {
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::vector<uint8_t> RandomBytes(size_t n, uint64_t seed) {
    std::vector<uint8_t> out(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(out.data() + i, &x, std::min<size_t>(8, n - i));
    }
    return out;
}

std::vector<uint8_t> TextBytes(size_t n, uint64_t seed) {
    static const char* const words[] = {"piece ", "joined ", "the ",    "file ",   "split ",
                                        "size ",  "of ",     "record ", "folder ", "buffer\r\n"};
    std::vector<uint8_t> out;
    uint64_t x = seed + 88172645463325252ull;
    while (out.size() < n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const char* w = words[x % 10];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(n);
    return out;
}

// Half random, half text, alternating every 16 KiB.
std::vector<uint8_t> MixedBytes(size_t n, uint64_t seed) {
    std::vector<uint8_t> random = RandomBytes(n, seed), text = TextBytes(n, seed);
    for (size_t i = 0; i < n; ++i)
        if ((i / 16384) % 2) random[i] = text[i];
    return random;
}

// The cipher's definition, one byte at a time, as the peer to beat.
__attribute__((noinline)) unsigned XorByteLoop(unsigned position, const char* password, uint8_t* buffer, size_t n) {
    const size_t length = std::strlen(password);
    for (size_t i = 0; i < n; ++i) {
        buffer[i] ^= static_cast<uint8_t>(password[position]);
        if (++position == length) position = 0;
    }
    return position;
}

double GBps(size_t bytes, double seconds) { return bytes / seconds / 1e9; }

void BenchCrc(const std::vector<uint8_t>& buffer) {
    struct Entry {
        const char* name;
        std::function<uint32_t()> run;
    };
    const uint8_t* p = buffer.data();
    const size_t n = buffer.size();
    std::vector<Entry> entries = {
        {"zlib crc32", [&] { return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n))); }},
        {"Crc32UpdateTable", [&] { return ~Crc32UpdateTable(0xFFFFFFFF, p, n); }},
        {"Crc32UpdateSlicing16", [&] { return ~Crc32UpdateSlicing16(0xFFFFFFFF, p, n); }},
    };
    if (Crc32HaveClmul()) entries.push_back({"Crc32UpdateClmul", [&] { return ~Crc32UpdateClmul(0xFFFFFFFF, p, n); }});
    if (Crc32HaveVpclmul256())
        entries.push_back({"Crc32UpdateVpclmul256", [&] { return ~Crc32UpdateVpclmul256(0xFFFFFFFF, p, n); }});
    if (Crc32HaveVpclmul512())
        entries.push_back({"Crc32UpdateVpclmul512", [&] { return ~Crc32UpdateVpclmul512(0xFFFFFFFF, p, n); }});
    entries.push_back({"Crc32Update", [&] { return ~Crc32Update(0xFFFFFFFF, p, n); }});

    std::printf("CRC-32 over %zu MiB (PCLMULQDQ %s, VPCLMULQDQ 256-bit %s, 512-bit %s)\n", n >> 20,
                Crc32HaveClmul() ? "available" : "not available", Crc32HaveVpclmul256() ? "available" : "not available",
                Crc32HaveVpclmul512() ? "available" : "not available");
    std::printf("  %-22s %8s %10s  %s\n", "method", "GB/s", "vs zlib", "checksum");
    double zlibRate = 0;
    for (const Entry& e : entries) {
        uint32_t checksum = 0;
        const double rate = GBps(n, BestSeconds([&] { checksum = e.run(); }));
        if (zlibRate == 0) zlibRate = rate;
        std::printf("  %-22s %8.2f %9.2fx  %08X\n", e.name, rate, rate / zlibRate, checksum);
    }
}

void BenchXor(std::vector<uint8_t>& buffer) {
    const char* password = "Kelmora-bench-7";
    unsigned fastEnd = 0, loopEnd = 0;
    const double fast =
        GBps(buffer.size(), BestSeconds([&] { fastEnd = XorCipherApply(3, password, buffer.data(), buffer.size()); }));
    const double loop =
        GBps(buffer.size(), BestSeconds([&] { loopEnd = XorByteLoop(3, password, buffer.data(), buffer.size()); }));
    std::printf("\nXOR cipher over %zu MiB, %zu-character password\n", buffer.size() >> 20, std::strlen(password));
    std::printf("  %-22s %8.2f GB/s\n", "byte loop", loop);
    std::printf("  %-22s %8.2f GB/s  %.2fx the byte loop%s\n", "XorCipherApply", fast, fast / loop,
                fastEnd == loopEnd ? "" : "  (POSITIONS DIFFER)");
}

void BenchLzo() {
    struct Kind {
        const char* name;
        std::vector<uint8_t> data;
    };
    constexpr size_t kBlocks = 64;
    const size_t bytes = kBlocks * kBlockBytes;
    const Kind kinds[] = {
        {"random", RandomBytes(bytes, 11)}, {"text-like", TextBytes(bytes, 12)}, {"mixed", MixedBytes(bytes, 13)}};

    std::printf("\nLZO blocks of %u bytes, %zu blocks a kind (MB/s of unpacked bytes)\n", kBlockBytes, kBlocks);
    std::printf("  %-10s %12s %12s %9s\n", "data", "compress", "decompress", "packed");
    std::vector<uint8_t> packed(kBlocks * kMaxPackedBytes), output(kBlockBytes);
    std::vector<uint32_t> lengths(kBlocks);
    for (const Kind& k : kinds) {
        const double packSeconds = BestSeconds([&] {
            for (size_t b = 0; b < kBlocks; ++b)
                lengths[b] =
                    CompressBlock(k.data.data() + b * kBlockBytes, kBlockBytes, packed.data() + b * kMaxPackedBytes);
        });
        bool intact = true;
        const double unpackSeconds = BestSeconds([&] {
            for (size_t b = 0; b < kBlocks; ++b) {
                const DecompressResult r =
                    DecompressBlock(packed.data() + b * kMaxPackedBytes, lengths[b], output.data());
                intact = intact && r.status == 0 && r.length == kBlockBytes &&
                         std::memcmp(output.data(), k.data.data() + b * kBlockBytes, kBlockBytes) == 0;
            }
        });
        uint64_t packedTotal = 0;
        for (uint32_t l : lengths) packedTotal += l;
        std::printf("  %-10s %12.1f %12.1f %8.1f%%%s\n", k.name, bytes / packSeconds / 1e6, bytes / unpackSeconds / 1e6,
                    100.0 * packedTotal / bytes, intact ? "" : "  (ROUND TRIP FAILED)");
    }
}

}  // namespace

int main() {
    std::vector<uint8_t> buffer = MixedBytes(kBufferBytes, 1);
    BenchCrc(buffer);
    BenchXor(buffer);
    BenchLzo();
    return 0;
}
