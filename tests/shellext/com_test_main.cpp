// COM test program of KMRExtension.dll, run under Wine in a prefix of its
// own (the test registers and unregisters the DLL):
//
//   com_tests --dll PATH --recorder PATH --records FOLDER [gtest options]
//
// The DLL is registered with regsvr32 before the tests and unregistered
// after them; the tests check what that wrote and removed.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "tests/shellext/com_support.h"

namespace {

class Registered : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(Regsvr32(false), 0u) << "regsvr32 /s failed"; }
    void TearDown() override { EXPECT_EQ(Regsvr32(true), 0u) << "regsvr32 /u /s failed"; }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestPaths paths;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dll") == 0)
            paths.dll = Wide(argv[i + 1]);
        else if (std::strcmp(argv[i], "--recorder") == 0)
            paths.recorder = Wide(argv[i + 1]);
        else if (std::strcmp(argv[i], "--records") == 0)
            paths.records = Wide(argv[i + 1]);
    }
    if (paths.dll.empty() || paths.recorder.empty() || paths.records.empty()) {
        std::fprintf(stderr, "usage: com_tests --dll PATH --recorder PATH --records FOLDER\n");
        return 2;
    }
    ::SetEnvironmentVariableW(L"KMR_RECORD_DIR", paths.records.c_str());
    SetPaths(std::move(paths));
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
    ::testing::AddGlobalTestEnvironment(new Registered);
    int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
