// Repair with our own recovery files over the shapes of set that take the
// two ways of applying the inverse: few large slices, where it is folded
// into the known slices' coefficients, and many small ones, where it is
// applied to the coder's sums in each window; each in one window of the
// outputs and in several, on one thread and on several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/par2/creator.h"
#include "common/par2/packet_reader.h"
#include "common/par2/repair.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace par2;

struct RepairCase {
    const char* name;
    uint64_t sliceSize;
    size_t fileBytes;       // each of four files; the second is lost
    uint32_t recovery;
    size_t memoryBytes;     // for the outputs' window
    unsigned threads;
};

class RepairShapes : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairShapes, GiveTheLostFileBack) {
    const RepairCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::vector<uint8_t>> bytes;
    for (uint32_t i = 0; i < 4; ++i) {
        paths.push_back(dir.File("r.00" + std::to_string(i)));
        // The last file ends inside a slice.
        bytes.push_back(SampleBytes(c.fileBytes - (i == 3 ? 3 : 0), i + 40));
        WriteWholeFile(paths.back(), bytes.back());
    }
    CoderLimits limits;
    limits.memoryBytes = c.memoryBytes;
    limits.threads = c.threads;
    CreateRequest request;
    request.paths = paths;
    request.basePath = dir.File("r");
    request.sliceSize = c.sliceSize;
    request.recoveryCount = c.recovery;
    ASSERT_EQ(CreateRecoveryFiles(request, limits, nullptr).status, CreateStatus::Done);
    platform::RemoveFile(paths[1]);

    PacketReader reader;
    for (const std::string& name : platform::ListFolderFiles(dir.Path())) {
        if (name.size() > 5 && name.substr(name.size() - 5) == ".par2") reader.AddFile(dir.File(name));
    }
    const std::vector<RecoverySet> sets = reader.CompleteSets();
    ASSERT_EQ(sets.size(), 1u);
    std::vector<std::string> inSetOrder;
    for (const ProtectedFile& file : sets[0].files) inSetOrder.push_back(dir.File(file.name));
    bool stopped = false;
    const SetCheck check = CheckSet(sets[0], inSetOrder, limits, nullptr, stopped);
    ASSERT_TRUE(check.Repairable());
    ASSERT_EQ(check.lostSlices, SlicesFor(c.fileBytes, c.sliceSize));
    ASSERT_EQ(RepairSet(sets[0], inSetOrder, check, limits, nullptr).status, RepairStatus::Done);
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(ReadWholeFile(paths[i]), bytes[i]) << paths[i];
}

const RepairCase kCases[] = {
    // 10 of 40 slices lost: folded.
    {"FewLargeSlices", 4096, 40000, 12, size_t(128) << 20, 0},
    {"FewLargeSlicesInWindows", 4096, 40000, 12, 12 * 1024, 3},
    // 500 of 2000 slices lost: applied to the sums.
    {"ManyTinySlices", 4, 2000, 520, size_t(128) << 20, 1},
    {"ManyTinySlicesThreads", 4, 2000, 520, size_t(128) << 20, 4},
    // 313 of 1250 lost, windows of 64 bytes: applied in each of two windows.
    {"ManySmallSlicesInWindows", 128, 40000, 320, 320 * 64 * 2, 3},
};

INSTANTIATE_TEST_SUITE_P(Sets, RepairShapes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

}  // namespace
