// A fresh folder per test, removed afterwards; paths in the platform's own
// form (so they work natively and under Wine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() + separator + name.
    std::string File(const std::string& name) const;

private:
    std::string m_path;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Deterministic bytes: half random, half text-like, from `seed`.
std::vector<uint8_t> SampleBytes(size_t n, uint32_t seed);
