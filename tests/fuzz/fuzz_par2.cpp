// Arbitrary bytes as recovery files, read from memory and from a file, both
// as they are and with every packet's hashes made to match (so the checks
// behind the hashes see the bytes too). Whatever is accepted must be a set
// within the format's limits whose recovery slices lie inside the input.
// The fixed form then lies beside a small set as its recovery file and is
// repaired from: what the repair may decode is bounded, so an input that
// is slow there (or large in memory) is a finding, under the fuzzer's
// time and memory limits.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/md5.h"
#include "common/par2/gf16.h"
#include "common/par2/packet_reader.h"
#include "common/par2/packets.h"
#include "engine/join_job.h"
#include "platform/platform.h"
#include "tests/fuzz/input_files.h"
#include "tests/support/fake_views.h"

namespace {

void CheckSets(const par2::PacketReader& reader, size_t size) {
    for (const par2::RecoverySet& set : reader.CompleteSets()) {
        if (set.sliceSize == 0 || set.sliceSize % 4 != 0) __builtin_trap();
        if (set.InputSliceCount() > par2::kMaxInputSlices) __builtin_trap();
        for (const par2::ProtectedFile& file : set.files) {
            if (file.slices.size() != par2::SlicesFor(file.length, set.sliceSize)) __builtin_trap();
            if (file.name.empty()) __builtin_trap();
        }
        for (const par2::RecoverySliceLocation& r : set.recovery) {
            if (r.dataOffset > size || set.sliceSize > size - r.dataOffset) __builtin_trap();
            if (r.exponent >= par2::kMaxRecoveryExponent) __builtin_trap();
        }
    }
}

// Rewrites each packet's hash (and the set identifiers: the first main
// packet's body names the set) where its length field allows.
std::vector<uint8_t> WithMatchingHashes(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    par2::Hash16 setId{};
    bool haveSet = false;
    for (size_t at = 0; at + par2::kPacketHeaderBytes <= bytes.size();) {
        uint8_t* p = bytes.data() + at;
        std::memcpy(p, par2::kPacketMagic, sizeof par2::kPacketMagic);
        uint64_t length = LoadLittleEndian<uint64_t>(p + 8);
        if (length < par2::kPacketHeaderBytes || length % 4 != 0 || length > bytes.size() - at) {
            length = (bytes.size() - at) & ~uint64_t(3);
            StoreLittleEndian<uint64_t>(p + 8, length);
        }
        if (std::memcmp(p + 48, par2::kMainPacket.data(), 16) == 0 && !haveSet) {
            const Md5Digest body = Md5(p + 64, static_cast<size_t>(length - 64));
            std::memcpy(setId.data(), body.data(), 16);
            haveSet = true;
        }
        if (haveSet) std::memcpy(p + 32, setId.data(), 16);
        const Md5Digest hash = Md5(p + 32, static_cast<size_t>(length - 32));
        std::memcpy(p + 16, hash.data(), 16);
        at += static_cast<size_t>(length);
    }
    return bytes;
}

// Two pieces of fixed bytes, written again for each input (a repair may
// have rewritten them), with the input as their recovery file.
void RepairFrom(const std::vector<uint8_t>& recovery) {
    std::vector<uint8_t> piece(3000);
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<uint8_t>(i * 7 % 251);
    const std::string first = WriteFuzzFile("s.000", piece.data(), piece.size());
    piece.resize(1000);
    WriteFuzzFile("s.001", piece.data(), piece.size());
    WriteFuzzFile("s.par2", recovery.data(), recovery.size());
    FakeJoinPage page;
    page.source = first;
    FakeOptions options;
    FakePrompter prompter;
    FakeProgress progress;
    JoinContext context{page, options, prompter, progress, 1};
    page.job.Begin();
    RepairThreadEntry(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        par2::PacketReader reader;
        reader.AddBytes("raw", data, size);
        CheckSets(reader, size);
    }
    const std::vector<uint8_t> fixed = WithMatchingHashes(data, size);
    par2::PacketReader fromMemory;
    fromMemory.AddBytes("fixed", fixed.data(), fixed.size());
    CheckSets(fromMemory, fixed.size());
    // The file form reads through its own window: it must find the same.
    const std::string path = WriteFuzzFile("recovery.par2", fixed.data(), fixed.size());
    par2::PacketReader fromFile;
    if (fromFile.AddFile(path)) {
        CheckSets(fromFile, fixed.size());
        if (fromFile.CompleteSets().size() != fromMemory.CompleteSets().size()) __builtin_trap();
    }
    RepairFrom(fixed);
    return 0;
}
