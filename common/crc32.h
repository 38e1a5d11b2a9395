// CRC-32 (reflected 0xEDB88320, init and final XOR 0xFFFFFFFF) of whole
// files, stoppable through the caller's running flag.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>


// Reflected polynomial, and the register's start value and final XOR.
constexpr uint32_t kCrc32Polynomial = 0xEDB88320;
constexpr uint32_t kCrc32Initial = 0xFFFFFFFF;

// Status codes besides 0 and the platform's error codes.
constexpr unsigned long kCrcStatusFault = 23;
constexpr unsigned long kCrcStatusSize = 24;

constexpr size_t kCrcReadBlockBytes = 65536;
// Threads the jobs give a whole-file checksum: enough to read a cached file
// at memory speed, few enough to leave the machine to others.
constexpr unsigned kCrcReadThreads = 4;

// Raw update without a table object: reflected CRC-32 register update, the
// fastest method this CPU offers. `crc` is the running register (not
// complemented).
uint32_t Crc32Update(uint32_t crc, const void* data, size_t n);

// The checksum of A followed by B, from the checksums of A and of B and
// the length of B.
uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t secondLength);

// The individual methods, for tests and the benchmark.
uint32_t Crc32UpdateTable(uint32_t crc, const void* data, size_t n);      // one lookup a byte
uint32_t Crc32UpdateSlicing16(uint32_t crc, const void* data, size_t n);
bool Crc32HaveClmul();
uint32_t Crc32UpdateClmul(uint32_t crc, const void* data, size_t n);     // only if Crc32HaveClmul()
// The same folding over 256-bit and 512-bit registers (VPCLMULQDQ with AVX2,
// and with AVX-512), each only where the processor and the system have it.
bool Crc32HaveVpclmul256();
uint32_t Crc32UpdateVpclmul256(uint32_t crc, const void* data, size_t n);
bool Crc32HaveVpclmul512();
uint32_t Crc32UpdateVpclmul512(uint32_t crc, const void* data, size_t n);

class CCrcChecker {
public:
    // The caller's running flag; read before each block.
    void SetRunningFlag(const std::atomic<bool>* running) { m_running = running; }

    void CrcUpdate(uint32_t& crc, const void* data, size_t n) const { crc = Crc32Update(crc, data, n); }

    // The CRC-32 of the file read by up to `threads` threads at once (no
    // more than the processors), taking turns by 1 MiB chunks, each in read
    // blocks with the flag read before each block. After a stop the
    // checksum is of no use. Status 0; the platform's error code when the
    // file does not open; kCrcStatusSize when its size cannot be had;
    // kCrcStatusFault when a chunk comes up short (a failed read, a file
    // grown shorter).
    unsigned long ChecksumFileParallel(const std::string& path, uint32_t& checksum, unsigned threads);

private:
    const std::atomic<bool>* m_running = nullptr;
};
