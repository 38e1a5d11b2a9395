// Sets made by the split engine for the join's tests: the Split page filled
// for pieces of `pieceKb` (500 KB unless a test says otherwise) of a file,
// in one of the modes a set can have.
#pragma once

#include <string>
#include <vector>

#include "engine/split_job.h"
#include "tests/engine/join/join_fixture.h"

constexpr uint64_t kBuffer = 409600;  // "400" KB, also the block size
constexpr uint64_t kPiece = 512000;   // "500" KB
constexpr uint64_t kStub = 3000;

class TestStub : public IStubImage {
public:
    TestStub() : m_bytes(SampleBytes(kStub, 99)) { m_bytes[0] = 'M', m_bytes[1] = 'Z'; }
    const uint8_t* Data() const override { return m_bytes.data(); }
    size_t Size() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

struct Mode {
    const char* name;
    bool compress;
    bool encrypt;
    bool keepExtension;
    bool selfJoining;
    bool strong = false;  // the strong cipher rather than the simple one
};

class SplitAndJoin : public JoinTest {
protected:
    JobOutcome Split(const std::string& source, const Mode& mode, unsigned threads = 0,
                     const std::string& destination = std::string()) {
        options.strongCipher = mode.strong;
        FakeSplitPage split;
        split.sizeOrCount = pieceKb;
        split.unitKb = true;
        split.encrypt = mode.encrypt;
        split.password = password;
        split.source = source;
        split.destination = destination.empty() ? pieces : destination;
        split.baseName = "part";
        split.compress = mode.compress;
        split.selfJoining = mode.selfJoining;
        split.keepExtension = mode.keepExtension;
        FakePrompter splitPrompter;
        FakeProgress splitProgress;
        SfxSettings sfx;
        TestStub stub;
        SplitContext context{split, options, splitPrompter, splitProgress, sfx, stub, threads};
        split.job.Begin();
        const JobOutcome outcome = SplitThreadEntry(context);
        splitSaid = splitPrompter.Last().text;
        if (outcome == JobOutcome::Succeeded) {
            EXPECT_EQ(splitSaid, msg::kSplitComplete);
        }
        return outcome;
    }

    std::string pieceKb = "500";
    static constexpr const char* kPassword = "roundtrip";  // 9 characters: no boundary falls on a password end
    std::string password = kPassword;
    std::string splitSaid;  // the split's last message
};


