// Recovery data end to end with the built kelmora and Debian's par2: what
// the split writes par2 verifies; damage is repaired by kelmora's join and
// by par2 repair to the same bytes; par2's own files serve kelmora's join;
// more damage than covered fails clearly and deletes nothing. Recovery
// files that cover only part of the set, cover more than its pieces, were
// made over damage, or lie as links never make a false success or a
// write outside the set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/program_runner.h"
#include "tests/support/forged_recovery.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kKelmora = KMR_KELMORA;
constexpr size_t kSourceBytes = 3 * 1048576 + 12345;

bool HavePar2() { return std::system("par2 -V >/dev/null 2>&1") == 0; }

bool IsRecoveryFile(const std::string& name) { return name.size() > 5 && name.substr(name.size() - 5) == ".par2"; }

// Every piece of the folder (not the source, not recovery files) by name.
std::map<std::string, std::vector<uint8_t>> Pieces(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> pieces;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("s.", 0) == 0 && !IsRecoveryFile(name) && name.find(".rebuild") == std::string::npos)
            pieces[name] = ReadWholeFile(entry.path().string());
    }
    return pieces;
}

void FlipByte(const std::string& path, size_t at) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    bytes[at % bytes.size()] ^= 0xA5;
    WriteWholeFile(path, bytes);
}

void Truncate(const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }

struct DamageCase {
    const char* name;
    bool selfJoining;
    std::function<void(const std::string& folder)> damage;
};

std::string In(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

std::vector<DamageCase> DamageCases() {
    return {
        {"OnePieceDeleted", false, [](const std::string& d) { fs::remove(In(d, "s.002")); }},
        {"OnePieceTruncated", false, [](const std::string& d) { Truncate(In(d, "s.003")); }},
        {"BytesFlippedInTwoPieces", false,
         [](const std::string& d) {
             FlipByte(In(d, "s.001"), 1000);
             FlipByte(In(d, "s.001"), 300000);
             FlipByte(In(d, "s.004"), 77);
         }},
        {"FirstPieceLost", false, [](const std::string& d) { fs::remove(In(d, "s.000")); }},
        {"SelfJoiningExecutableDamaged", true,
         [](const std::string& d) {
             FlipByte(In(d, "s.exe"), 200);
             FlipByte(In(d, "s.exe"), fs::file_size(In(d, "s.exe")) - 10);  // in the record
             // In its share of the stream, so that the set fails its own
             // checks: only then may the recovery data rewrite the program.
             FlipByte(In(d, "s.exe"), fs::file_size(In(d, "s.exe")) - 5000);
         }},
        {"SelfJoiningPieceDeleted", true, [](const std::string& d) { fs::remove(In(d, "s.002")); }},
    };
}

class RecoveryInterchange : public testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override {
        if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
        m_source = SampleBytes(kSourceBytes, 9);
        WriteWholeFile(In(m_dir.Path(), "src.bin"), m_source);
    }
    ProgramResult Kelmora(const std::vector<std::string>& args, const std::string& cwd) {
        return RunProgram(kKelmora, args, cwd);
    }
    int Par2(const std::string& cwd, const std::string& args) {
        const std::string command = "cd '" + cwd + "' && par2 " + args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string First() const { return GetParam().selfJoining ? "s.exe" : "s.000"; }

    TempDir m_dir;
    std::vector<uint8_t> m_source;
};

TEST_P(RecoveryInterchange, RepairedByOurJoinAndByPar2ToTheSameBytes) {
    const std::string d = m_dir.Path();
    std::vector<std::string> split = {"split", "src.bin", "--size", "512K", "--base", "s", "--recovery", "40"};
    if (GetParam().selfJoining) split.push_back("--sfx");
    ASSERT_EQ(Kelmora(split, d).status, 0);
    const auto originals = Pieces(d);
    ASSERT_GE(originals.size(), 7u);
    ASSERT_TRUE(fs::exists(In(d, "s.par2")));
    ASSERT_EQ(Par2(d, "verify s.par2"), 0) << "par2 refuses the fresh recovery data";

    GetParam().damage(d);
    ASSERT_NE(Pieces(d), originals);
    // par2 repairs a copy of the damaged folder.
    const std::string copy = In(d, "copy");
    fs::create_directory(copy);
    for (const auto& entry : fs::directory_iterator(d))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), In(copy, entry.path().filename().string()));
    fs::remove(In(copy, "src.bin"));
    ASSERT_EQ(Par2(copy, "repair s.par2"), 0);
    auto byPar2 = Pieces(copy);
    for (auto it = byPar2.begin(); it != byPar2.end();) it = originals.count(it->first) ? std::next(it) : byPar2.erase(it);
    EXPECT_EQ(byPar2, originals);

    const ProgramResult verify = Kelmora({"verify", First()}, d);
    EXPECT_EQ(verify.status, 4);
    EXPECT_NE((verify.out + verify.err).find("The set can be repaired."), std::string::npos) << verify.err;

    if (GetParam().selfJoining) {
        // Its executable joins a self-joining set; kelmora repairs it.
        const ProgramResult repair = Kelmora({"repair", First()}, d);
        EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
        EXPECT_NE((repair.out + repair.err).find("Pieces repaired"), std::string::npos) << repair.out << repair.err;
    } else {
        // Our join rebuilds in place, without a prompt (stdin is empty),
        // then joins.
        fs::create_directory(In(d, "out"));
        const ProgramResult join = Kelmora({"join", First(), "--dest", "out"}, d);
        EXPECT_EQ(join.status, 0) << join.out << join.err;
        EXPECT_EQ(join.err.find("not found"), std::string::npos) << join.err;
        EXPECT_EQ(ReadWholeFile(In(d, "out/src.bin")), m_source);
    }
    EXPECT_EQ(Pieces(d), originals);
    EXPECT_EQ(Kelmora({"verify", First()}, d).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Damage, RecoveryInterchange, testing::ValuesIn(DamageCases()),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

class RecoveryLimits : public RecoveryInterchange {};

// More lost than the data cover: the join asks for the first missing piece
// as it always did, verify and repair say so, nothing is deleted or changed.
TEST_F(RecoveryLimits, MoreDamageThanCoveredFailsClearlyAndKeepsEverything) {
    if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
    const std::string d = m_dir.Path();
    ASSERT_EQ(Kelmora({"split", "src.bin", "--size", "512K", "--base", "s", "--recovery", "10"}, d).status, 0);
    fs::remove(In(d, "s.002"));
    fs::remove(In(d, "s.004"));
    FlipByte(In(d, "s.005"), 5);
    const auto before = Pieces(d);
    std::vector<std::string> recovery;
    for (const auto& entry : fs::directory_iterator(d))
        if (IsRecoveryFile(entry.path().filename().string())) recovery.push_back(entry.path().string());

    const ProgramResult repair = Kelmora({"repair", "s.000"}, d);
    EXPECT_NE(repair.status, 0);
    EXPECT_NE(repair.err.find("The set cannot be repaired"), std::string::npos) << repair.err;
    const ProgramResult verify = Kelmora({"verify", "s.000"}, d);
    EXPECT_EQ(verify.status, 4);
    EXPECT_NE(verify.err.find("s.002: missing"), std::string::npos) << verify.err;
    EXPECT_NE(verify.err.find("s.005: damaged"), std::string::npos) << verify.err;
    fs::create_directory(In(d, "out"));
    const ProgramResult join = Kelmora({"join", "s.000", "--dest", "out"}, d);
    EXPECT_EQ(join.status, 3);
    EXPECT_NE(join.err.find("File: s.002 not found, please enter disk having this file"), std::string::npos) << join.err;
    EXPECT_EQ(Pieces(d), before);
    for (const std::string& path : recovery) EXPECT_TRUE(fs::exists(path)) << path;
}

// par2's own recovery files over a plain set serve the join as ours do.
TEST_F(RecoveryLimits, Par2RecoveryFilesServeOurJoin) {
    if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
    const std::string d = m_dir.Path();
    ASSERT_EQ(Kelmora({"split", "src.bin", "--size", "512K", "--base", "s"}, d).status, 0);
    const auto originals = Pieces(d);
    ASSERT_EQ(Par2(d, "create -s65536 -r30 s.par2 s.000 s.001 s.002 s.003 s.004 s.005 s.006"), 0);
    fs::remove(In(d, "s.003"));
    FlipByte(In(d, "s.000"), 300000);
    fs::create_directory(In(d, "out"));
    const ProgramResult join = Kelmora({"join", "s.000", "--dest", "out"}, d);
    EXPECT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(Pieces(d), originals);
    EXPECT_EQ(ReadWholeFile(In(d, "out/src.bin")), m_source);
}

// A later split under the same names replaces the pieces: the recovery
// files of the earlier set go with them, or a join would rebuild the
// earlier set's pieces.
TEST_F(RecoveryLimits, ASplitOverAProtectedSetRemovesItsRecoveryFiles) {
    const std::string d = m_dir.Path();
    ASSERT_EQ(Kelmora({"split", "src.bin", "--size", "512K", "--base", "s", "--recovery", "30"}, d).status, 0);
    WriteWholeFile(In(d, "other.bin"), SampleBytes(kSourceBytes, 77));
    WriteWholeFile(In(d, "s.vol-not-ours.txt"), SampleBytes(10, 1));
    ASSERT_EQ(Kelmora({"split", "other.bin", "--size", "512K", "--base", "s"}, d).status, 0);
    for (const auto& entry : fs::directory_iterator(d))
        EXPECT_FALSE(IsRecoveryFile(entry.path().filename().string())) << entry.path();
    EXPECT_TRUE(fs::exists(In(d, "s.vol-not-ours.txt")));
    fs::remove(In(d, "s.001"));
    fs::create_directory(In(d, "out"));
    EXPECT_EQ(Kelmora({"join", "s.000", "--dest", "out"}, d).status, 3);  // asked for, as without recovery data
}

// "Set verified" is the set's own word: recovery files made over the
// damage, or a wrong password, never make it.
struct ForgedWitness {
    const char* name;
    const char* password;  // given to verify
    bool damage;           // a byte of s.001 flipped before par2 makes its files
};

class RecoveryOverDamage : public RecoveryInterchange {};

TEST_F(RecoveryOverDamage, NeverMakesADamagedOrLockedStrongSetVerified) {
    if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
    const std::string d = m_dir.Path();
    WriteWholeFile(In(d, "pw"), {'s', 'e', 'c', 'r', 'e', 't', '1', '\n'});
    WriteWholeFile(In(d, "bad"), {'w', 'r', 'o', 'n', 'g', '\n'});
    ASSERT_EQ(Kelmora({"split", "src.bin", "--size", "1M", "--base", "s", "--encrypt", "--password-file", "pw"}, d).status, 0);
    const ForgedWitness cases[] = {{"damaged", "pw", true}, {"wrong password", "bad", false}};
    for (const ForgedWitness& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Pieces(d);
        if (c.damage) FlipByte(In(d, "s.001"), 4000);
        ASSERT_EQ(Par2(d, "create -s65536 -r5 s.par2 s.000 s.001 s.002 s.003"), 0);
        const ProgramResult verify = Kelmora({"verify", "s.000", "--password-file", c.password}, d);
        EXPECT_NE(verify.status, 0) << verify.out << verify.err;
        if (c.damage) EXPECT_EQ(verify.status, 4) << verify.out << verify.err;
        EXPECT_EQ((verify.out + verify.err).find("Set verified"), std::string::npos) << verify.out << verify.err;
        if (c.damage) FlipByte(In(d, "s.001"), 4000);
        EXPECT_EQ(Pieces(d), before);
        for (const auto& entry : fs::directory_iterator(d))
            if (IsRecoveryFile(entry.path().filename().string())) fs::remove(entry.path());
    }
}

// par2 over only some pieces (the glob s.00? leaves out s.010 and s.011):
// what they do not cover is checked by the set's own checksum, never
// counted as verified.
TEST_F(RecoveryOverDamage, PiecesTheDataDoNotCoverAreNeverCountedAsVerified) {
    if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
    const std::string d = m_dir.Path();
    ASSERT_EQ(Kelmora({"split", "src.bin", "--size", "270K", "--base", "s"}, d).status, 0);
    ASSERT_TRUE(fs::exists(In(d, "s.011")));
    ASSERT_EQ(Par2(d, "create -s65536 -r20 s.par2 s.000 s.001 s.002 s.003 s.004 s.005 s.006 s.007 s.008 s.009"), 0);
    EXPECT_EQ(Kelmora({"verify", "s.000"}, d).status, 0);
    const std::vector<std::function<void()>> damages = {
        [&] { fs::remove(In(d, "s.011")); },
        [&] { FlipByte(In(d, "s.010"), 1000); },
    };
    const auto originals = Pieces(d);
    for (size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(i);
        damages[i]();
        const ProgramResult verify = Kelmora({"verify", "s.000"}, d);
        EXPECT_NE(verify.status, 0) << verify.out << verify.err;
        EXPECT_EQ((verify.out + verify.err).find("Set verified"), std::string::npos) << verify.out << verify.err;
        for (const auto& [name, bytes] : originals) WriteWholeFile(In(d, name), bytes);
    }
}

// A file of the recovery set that is no piece is said once and otherwise
// ignored; repair says what it rebuilt, after the rebuild.
TEST_F(RecoveryOverDamage, AFileThatIsNoPieceIsMentionedAndIgnored) {
    if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
    const std::string d = m_dir.Path();
    ASSERT_EQ(Kelmora({"split", "src.bin", "--size", "512K", "--base", "s"}, d).status, 0);
    WriteWholeFile(In(d, "notes.txt"), SampleBytes(70000, 5));
    ASSERT_EQ(Par2(d, "create -s65536 -r20 s.par2 s.000 s.001 s.002 s.003 s.004 s.005 s.006 notes.txt"), 0);
    fs::remove(In(d, "notes.txt"));
    const auto originals = Pieces(d);

    const ProgramResult verify = Kelmora({"verify", "s.000"}, d);
    const std::string said = verify.out + verify.err;
    EXPECT_EQ(verify.status, 0) << said;
    EXPECT_NE(said.find("notes.txt"), std::string::npos) << said;
    EXPECT_EQ(said.find("notes.txt"), said.rfind("notes.txt")) << said;
    EXPECT_EQ(said.find("missing"), std::string::npos) << said;

    fs::remove(In(d, "s.002"));
    const ProgramResult repair = Kelmora({"repair", "s.000"}, d);
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    const std::string report = repair.out + repair.err;
    ASSERT_NE(report.find("Pieces repaired"), std::string::npos) << report;
    EXPECT_NE(report.find("s.002", report.find("Pieces repaired")), std::string::npos) << report;
    EXPECT_EQ((repair.out + repair.err).find("s.002: missing"), std::string::npos) << repair.out << repair.err;
    EXPECT_EQ(Pieces(d), originals);
    EXPECT_FALSE(fs::exists(In(d, "notes.txt")));
}

// A set whose size is a multiple of its piece size ends in an empty piece,
// which PAR2 creators list without a checksum packet: the data serve it.
TEST_F(RecoveryOverDamage, AnEmptyPieceWithoutChecksumsIsTaken) {
    const std::string d = m_dir.Path();
    WriteWholeFile(In(d, "even.bin"), SampleBytes(4 * 262144, 6));
    ASSERT_EQ(Kelmora({"split", "even.bin", "--size", "256K", "--base", "e"}, d).status, 0);
    ASSERT_EQ(fs::file_size(In(d, "e.004")), 0u);
    ForgedRecovery forged;
    for (int i = 0; i <= 4; ++i) forged.paths.push_back(In(d, "e.00" + std::to_string(i)));
    forged.checksumsForEmptyFiles = false;
    WriteWholeFile(In(d, "e.par2"), ForgeRecoveryFile(forged));
    const ProgramResult verify = Kelmora({"verify", "e.000"}, d);
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    EXPECT_EQ((verify.out + verify.err).find("No recovery data"), std::string::npos) << verify.err;
    const ProgramResult repair = Kelmora({"repair", "e.000"}, d);
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    EXPECT_NE((repair.out + repair.err).find("Nothing to repair"), std::string::npos) << repair.out << repair.err;
}

// A link where a recovery file or a rebuild goes is never written
// through: the split refuses it, the repair and the join's own repair
// remove it first; the file it points at is untouched.
TEST_F(RecoveryOverDamage, RecoveryWritesNeverFollowALink) {
    const std::string d = m_dir.Path();
    const std::string precious = In(d, "precious");
    const std::vector<uint8_t> kept = SampleBytes(1000, 7);
    WriteWholeFile(precious, kept);
    fs::create_directory(In(d, "set"));
    fs::create_symlink(precious, In(d, "set/s.par2"));
    const ProgramResult split =
        Kelmora({"split", "src.bin", "--size", "512K", "--base", "s", "--dest", "set", "--recovery", "30"}, d);
    EXPECT_NE(split.status, 0) << split.out << split.err;
    EXPECT_EQ(ReadWholeFile(precious), kept);
    EXPECT_TRUE(fs::is_symlink(In(d, "set/s.par2")));

    fs::remove(In(d, "set/s.par2"));
    ASSERT_EQ(Kelmora({"split", "src.bin", "--size", "512K", "--base", "s", "--dest", "set", "--recovery", "30", "--yes"}, d).status, 0);
    const std::vector<uint8_t> piece = ReadWholeFile(In(d, "set/s.001"));
    for (const char* command : {"repair", "join"}) {
        SCOPED_TRACE(command);
        fs::remove(In(d, "set/s.001"));
        fs::create_symlink(precious, In(d, "set/s.001.rebuild"));
        std::vector<std::string> args = {command, "set/s.000"};
        if (std::string(command) == "join") args.insert(args.end(), {"--dest", "out", "--yes"});
        fs::create_directories(In(d, "out"));
        const ProgramResult run = Kelmora(args, d);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(ReadWholeFile(precious), kept);
        EXPECT_FALSE(fs::is_symlink(In(d, "set/s.001")));
        EXPECT_EQ(ReadWholeFile(In(d, "set/s.001")), piece);
        EXPECT_FALSE(fs::exists(In(d, "set/s.001.rebuild")) || fs::is_symlink(In(d, "set/s.001.rebuild")));
    }
    EXPECT_EQ(ReadWholeFile(In(d, "out/src.bin")), m_source);
}

}  // namespace
