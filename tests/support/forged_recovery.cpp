#include "tests/support/forged_recovery.h"

#include <algorithm>

#include "common/md5.h"
#include "common/par2/file_hashes.h"
#include "common/par2/packets.h"
#include "common/paths.h"

std::vector<uint8_t> ForgeRecoveryFile(const ForgedRecovery& forged) {
    std::vector<par2::ProtectedFile> files;
    for (const std::string& path : forged.paths) {
        // Slices past a megabyte are not hashed (that is what a forger
        // leaves wrong): their count is right, their checksums zeros.
        par2::ProtectedFile file;
        const bool hashSlices = forged.sliceSize <= (1u << 20);
        par2::HashFile(path, hashSlices ? forged.sliceSize : 1024, file, {});
        if (!hashSlices) file.slices.assign(static_cast<size_t>(par2::SlicesFor(file.length, forged.sliceSize)), {});
        if (forged.tamper) forged.tamper(file);
        file.name = paths::FileName(path);
        file.id = par2::FileIdOf(file.md5First16k, file.length, file.name);
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(),
              [](const par2::ProtectedFile& a, const par2::ProtectedFile& b) { return par2::IdLess(a.id, b.id); });
    const std::string main = par2::MainPacketBody(forged.sliceSize, files);
    const Md5Digest digest = Md5(main.data(), main.size());
    par2::Hash16 id;
    std::copy(digest.begin(), digest.end(), id.begin());
    std::string bytes = par2::MakePacket(id, par2::kMainPacket, main);
    for (const par2::ProtectedFile& file : files)
        bytes += par2::MakePacket(id, par2::kFileDescriptionPacket, par2::FileDescriptionBody(file));
    for (const par2::ProtectedFile& file : files) {
        if (file.length > 0 || forged.checksumsForEmptyFiles)
            bytes += par2::MakePacket(id, par2::kSliceChecksumPacket, par2::SliceChecksumBody(file));
    }
    const std::string zeros(forged.recoverySlices > 0 ? static_cast<size_t>(forged.sliceSize) : 0, '\0');
    for (uint32_t e = 0; e < forged.recoverySlices; ++e) {
        std::string body(4, '\0');
        for (int b = 0; b < 4; ++b) body[b] = static_cast<char>(e >> (8 * b));
        bytes += par2::MakePacket(id, par2::kRecoverySlicePacket, body + zeros);
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
