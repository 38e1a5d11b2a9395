// The recovery-data library alone, for the benchmark to time against par2
// over the same files:
//   par2_tool create BASE SLICE_BYTES COUNT FILE...
//   par2_tool repair FOLDER FILE...   (the files a set in FOLDER protects)
// KMR_PAR2_THREADS=N in the environment sets the threads (default: one a core).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/par2/creator.h"
#include "common/par2/packet_reader.h"
#include "common/par2/repair.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    using namespace par2;
    CoderLimits limits;
    if (const char* threads = std::getenv("KMR_PAR2_THREADS")) limits.threads = static_cast<unsigned>(std::strtoul(threads, nullptr, 10));
    if (argc >= 5 && std::string(argv[1]) == "create") {
        CreateRequest request;
        request.basePath = argv[2];
        request.sliceSize = std::strtoull(argv[3], nullptr, 10);
        request.recoveryCount = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
        for (int i = 5; i < argc; ++i) request.paths.push_back(argv[i]);
        const CreateResult result = CreateRecoveryFiles(request, limits, nullptr);
        return result.status == CreateStatus::Done ? 0 : 1;
    }
    if (argc >= 3 && std::string(argv[1]) == "repair") {
        const std::string folder = argv[2];
        PacketReader reader;
        for (const std::string& name : platform::ListFolderFiles(folder)) {
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".par2") == 0) reader.AddFile(folder + "/" + name);
        }
        const std::vector<RecoverySet> sets = reader.CompleteSets();
        if (sets.size() != 1) return 2;
        std::vector<std::string> paths;
        for (const ProtectedFile& file : sets[0].files) paths.push_back(folder + "/" + file.name);
        bool stopped = false;
        const SetCheck check = CheckSet(sets[0], paths, limits, nullptr, stopped);
        if (check.AllGood()) return 0;
        if (!check.Repairable()) return 3;
        return RepairSet(sets[0], paths, check, limits, nullptr).status == RepairStatus::Done ? 0 : 1;
    }
    std::fprintf(stderr, "usage: par2_tool create BASE SLICE_BYTES COUNT FILE... | repair FOLDER\n");
    return 2;
}
