// Recovery files as another creator, or someone crafting them, writes
// them: any slice size, an empty file without a checksum packet, and
// recovery slices whose packets verify but whose data are anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/par2/recovery_set.h"

struct ForgedRecovery {
    uint64_t sliceSize = 65536;
    std::vector<std::string> paths;  // the protected files, as they are on disk
    bool checksumsForEmptyFiles = true;
    uint32_t recoverySlices = 0;     // packets of zeros, each verifying
    // Changes a described file after it was hashed (a wrong MD5, ...).
    void (*tamper)(par2::ProtectedFile&) = nullptr;
};

// The bytes of one recovery file holding the whole forged set.
std::vector<uint8_t> ForgeRecoveryFile(const ForgedRecovery& forged);
