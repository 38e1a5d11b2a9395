// The order a crash cannot undo: every file a job deletes goes only after
// what replaces it is on the disk. The platform's event seam records each
// write, sync, rename and delete; the table below checks, for the split,
// the join and a resumed join, that each delete comes after the sync of
// every file that replaces it (with the very bytes that file holds at the
// end), after its rename to its final name and after the sync of every
// folder that got a new name. The files are taken from the folder itself,
// not from the log, and a failing sync, rename or folder sync deletes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/paths.h"
#include "engine/messages.h"
#include "engine/job_report.h"
#include "tests/engine/join/join_fixture.h"
#include "tests/engine/join/stub_fixture.h"
#include "tests/engine/split/split_test_fixture.h"
#include "tests/support/file_event_log.h"

namespace {

using Kind = FileEvent::Kind;

// A file that must be on the disk before the first delete: `path` is its
// final name, `writtenAs` the name it was written and synced under.
struct Replacement {
    std::string path;
    std::string writtenAs;
};

bool Same(const std::string& a, const std::string& b) { return paths::SameSpelling(a, b); }

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    return files;
}

// Index of the last event at or before `before` that `match` accepts; -1 when none.
long LastBefore(const FileEventLog& log, long before, const std::function<bool(const FileEvent&)>& match) {
    for (long i = std::min<long>(before, static_cast<long>(log.events.size()) - 1); i >= 0; --i)
        if (match(log.events[static_cast<size_t>(i)])) return i;
    return -1;
}

// `deleted`: what the job was to delete (gone afterwards, each by one
// delete); `madeFolders`: folders the job created, new names in their
// parents. Paths as the job spelt them; relative ones are in `base`.
void ExpectDeletesAfterSyncs(const FileEventLog& log, const std::vector<Replacement>& replacing,
                             const std::vector<std::string>& deleted, const std::vector<std::string>& madeFolders,
                             const std::string& base) {
    SCOPED_TRACE(log.Describe(base));
    const auto onDisk = [&base](const std::string& path) {
        return std::filesystem::path(path).is_absolute() ? path : paths::Join(base, path);
    };
    std::vector<std::string> removed;
    long firstRemove = static_cast<long>(log.events.size());
    for (size_t i = 0; i < log.events.size(); ++i) {
        if (log.events[i].kind != Kind::Remove) continue;
        firstRemove = std::min(firstRemove, static_cast<long>(i));
        removed.push_back(log.events[i].path);
    }
    ASSERT_EQ(removed.size(), deleted.size());
    for (const std::string& path : deleted) {
        EXPECT_TRUE(std::any_of(removed.begin(), removed.end(), [&](const std::string& r) { return Same(r, path); }))
            << path << " was not deleted";
        EXPECT_FALSE(Exists(onDisk(path)));
    }
    ASSERT_FALSE(replacing.empty());
    for (const Replacement& r : replacing) {
        SCOPED_TRACE(r.path);
        ASSERT_TRUE(Exists(onDisk(r.path)));
        const long sync = LastBefore(log, firstRemove - 1, [&](const FileEvent& e) {
            return e.kind == Kind::Sync && Same(e.path, r.writtenAs);
        });
        ASSERT_GE(sync, 0) << "never synced before the first delete";
        EXPECT_EQ(log.events[static_cast<size_t>(sync)].synced, FileChecksum(onDisk(r.path)))
            << "what was synced is not what the file holds";
        const long laterWrite = LastBefore(log, static_cast<long>(log.events.size()) - 1, [&](const FileEvent& e) {
            return e.kind == Kind::Write && Same(e.path, r.writtenAs);
        });
        EXPECT_LT(laterWrite, sync) << "written after its sync";
        long named = sync;
        if (!Same(r.path, r.writtenAs)) {
            named = LastBefore(log, firstRemove - 1, [&](const FileEvent& e) {
                return e.kind == Kind::Rename && Same(e.path, r.writtenAs) && Same(e.to, r.path);
            });
            EXPECT_GT(named, sync) << "renamed before its sync, or not before the first delete";
        }
        const long folder = LastBefore(log, firstRemove - 1, [&](const FileEvent& e) {
            return e.kind == Kind::SyncFolder && Same(e.path, paths::FolderOrCurrent(r.path));
        });
        EXPECT_GT(folder, named) << "its folder was not synced after it got its name";
    }
    for (const std::string& made : madeFolders) {
        EXPECT_GE(LastBefore(log, firstRemove - 1,
                             [&](const FileEvent& e) {
                                 return e.kind == Kind::SyncFolder && Same(e.path, paths::FolderOrCurrent(made));
                             }),
                  0)
            << "the new folder " << made << " was never made durable in its parent";
    }
}

class OrderedSplit : public SplitHarness {
public:
    void TestBody() override {}
};

class OrderedJoin : public JoinTest {
public:
    void TestBody() override {}
};

class OrderedStub : public StubJoinTest {
public:
    void TestBody() override {}
};

struct OrderScenario {
    const char* name;
    std::function<void()> run;
};

void CheckSplit(OrderedSplit& s, bool deleteSource, const std::vector<std::string>& madeFolders) {
    FileEventLog log;
    s.fileEvents = &log;
    s.options.deleteSourceAfterSplit = deleteSource;
    ASSERT_EQ(s.Run(), JobOutcome::Succeeded) << log.Describe(s.dir.Path());
    std::vector<Replacement> pieces;
    for (const std::string& f : FilesIn(s.page.destination)) pieces.push_back({f, f});
    ExpectDeletesAfterSyncs(log, pieces, deleteSource ? std::vector<std::string>{s.page.source} : std::vector<std::string>{},
                            madeFolders, s.dir.Path());
}

void CheckJoin(OrderedJoin& j, const PieceSet& set, bool deletePieces) {
    FileEventLog log;
    j.fileEvents = &log;
    j.options.deletePiecesAfterJoin = deletePieces;
    const std::string partial = j.Partial();
    ASSERT_EQ(j.Join(), JobOutcome::Succeeded) << log.Describe(j.dir.Path());
    // The partial name the job wrote under, from its own log.
    const long rename = LastBefore(log, static_cast<long>(log.events.size()) - 1,
                                   [](const FileEvent& e) { return e.kind == Kind::Rename; });
    ASSERT_GE(rename, 0);
    const std::string writtenAs = log.events[static_cast<size_t>(rename)].path;
    if (!partial.empty()) {
        EXPECT_TRUE(Same(writtenAs, partial)) << "the resumed partial output is the one renamed";
    }
    ExpectDeletesAfterSyncs(log, {{j.Output(), writtenAs}}, deletePieces ? set.pieces : std::vector<std::string>{},
                            {}, j.dir.Path());
}

PieceSetPlan JoinPlan(bool compressed) {
    PieceSetPlan plan;
    plan.data = SampleBytes(1000000, 61);
    plan.compressed = compressed;
    plan.crc = true;
    plan.blockBytes = 200000;
    plan.pieceBytes = compressed ? 1 : 300000;
    return plan;
}

const OrderScenario kOrderScenarios[] = {
    {"SplitDeletingTheSource",
     [] {
         OrderedSplit s;
         s.SetUp();
         s.MakeSource(1200000);
         CheckSplit(s, true, {});
     }},
    {"SplitWithoutDeleting",
     [] {
         OrderedSplit s;
         s.SetUp();
         s.MakeSource(1200000);
         CheckSplit(s, false, {});
     }},
    {"CompressedSplitIntoFoldersItMakes",
     [] {
         OrderedSplit s;
         s.SetUp();
         s.MakeSource(1200000);
         s.page.compress = true;
         const std::string top = s.page.destination + platform::kPathSeparator + "new";
         s.page.destination = top + platform::kPathSeparator + "deeper";
         s.prompter.answers = {Answer::Yes};
         CheckSplit(s, true, {top, s.page.destination});
     }},
    {"SelfJoiningSplit",
     [] {
         OrderedSplit s;
         s.SetUp();
         s.MakeSource(1200000);
         s.page.selfJoining = true;
         s.page.sizeOrCount = "600";
         CheckSplit(s, true, {});
     }},
    // The checksum made during the copy is written into the first piece
    // at the end: before the syncs, so what is synced is the finished set.
    {"SplitWithTheChecksumOfTheCopy",
     [] {
         OrderedSplit s;
         s.SetUp();
         s.MakeSource(1200000);
         s.options.crcChecksEnabled = true;
         CheckSplit(s, true, {});
     }},
    {"SelfJoiningSplitWithTheChecksumOfTheCopy",
     [] {
         OrderedSplit s;
         s.SetUp();
         s.MakeSource(1200000);
         s.page.selfJoining = true;
         s.page.sizeOrCount = "600";
         s.options.crcChecksEnabled = true;
         CheckSplit(s, true, {});
     }},
    {"JoinDeletingThePieces",
     [] {
         OrderedJoin j;
         const PieceSet set = j.Write(JoinPlan(false));
         CheckJoin(j, set, true);
     }},
    {"CompressedJoinWithoutDeleting",
     [] {
         OrderedJoin j;
         const PieceSet set = j.Write(JoinPlan(true));
         CheckJoin(j, set, false);
     }},
    {"ResumedJoinDeletingThePieces",
     [] {
         OrderedJoin j;
         const PieceSetPlan plan = JoinPlan(true);
         const PieceSet set = j.Write(plan);
         // A first join stopped half-way leaves the partial output.
         StopAtProgress stopper(j.page.job, 500000);
         ASSERT_EQ(j.Join(stopper), JobOutcome::Stopped);
         ASSERT_FALSE(j.Partial().empty());
         j.page.resume = true;
         CheckJoin(j, set, true);
         EXPECT_EQ(ReadWholeFile(j.Output()), plan.data);
     }},
    // The self-joining program's end step: the file it replaces (the record
    // allows it) goes only by the rename of the synced output.
    {"SelfJoiningProgramReplacingAFile",
     [] {
         OrderedStub p;
         p.plan.data = SampleBytes(2500000, 62);
         p.plan.crc = true;
         p.sfx.overwrite = true;
         const PieceSet set = p.Write();
         WriteWholeFile(p.dir.File(p.plan.originalName), {'o', 'l', 'd'});
         FileEventLog log;
         p.fileEvents = &log;
         const StubJoinResult result = p.Join(set);
         ASSERT_EQ(result.outcome, JobOutcome::Succeeded) << log.Describe();
         EXPECT_TRUE(result.checksumMatches);
         const long rename = LastBefore(log, static_cast<long>(log.events.size()) - 1,
                                        [](const FileEvent& e) { return e.kind == Kind::Rename; });
         ASSERT_GE(rename, 0);
         ExpectDeletesAfterSyncs(log, {{result.outputPath, log.events[static_cast<size_t>(rename)].path}}, {}, {},
                                 p.dir.Path());
         EXPECT_EQ(p.Output(), p.plan.data);
     }},
};

class DurabilityOrder : public ::testing::TestWithParam<OrderScenario> {};

TEST_P(DurabilityOrder, EveryDeleteComesAfterTheSyncsOfWhatReplacesIt) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Table, DurabilityOrder, ::testing::ValuesIn(kOrderScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// A step that fails as a failing disk would: an error, and nothing deleted.
struct FaultScenario {
    const char* name;
    bool join;
    std::function<bool(const FileEvent&)> fails;
    const char* text;  // the error shown (a format takes the partial name)
};

const FaultScenario kFaultScenarios[] = {
    {"SplitPieceSync", false,
     [](const FileEvent& e) { return e.kind == Kind::Sync && paths::FileName(e.path) == "part.001"; },
     msg::kSplitSyncFailed},
    {"SplitFolderSync", false, [](const FileEvent& e) { return e.kind == Kind::SyncFolder; }, msg::kSplitSyncFailed},
    {"JoinOutputSync", true, [](const FileEvent& e) { return e.kind == Kind::Sync; }, msg::kJoinSyncFailed},
    {"JoinRename", true, [](const FileEvent& e) { return e.kind == Kind::Rename; }, msg::kJoinRenameFailedFormat},
    {"JoinFolderSync", true, [](const FileEvent& e) { return e.kind == Kind::SyncFolder; }, msg::kJoinSyncFailed},
};

class DurabilityFault : public ::testing::TestWithParam<FaultScenario> {};

TEST_P(DurabilityFault, IsAnErrorAndDeletesNothing) {
    const FaultScenario& fault = GetParam();
    FileEventLog log;
    log.allow = [&](const FileEvent& e) { return !fault.fails(e); };
    if (!fault.join) {
        OrderedSplit s;
        s.SetUp();
        s.MakeSource(1200000);
        s.fileEvents = &log;
        s.options.deleteSourceAfterSplit = true;
        EXPECT_EQ(s.Run(), JobOutcome::WriteFailed);
        EXPECT_EQ(s.Texts(), std::vector<std::string>{fault.text});
        EXPECT_TRUE(Exists(s.page.source));
    } else {
        OrderedJoin j;
        const PieceSet set = j.Write(JoinPlan(false));
        j.fileEvents = &log;
        j.options.deletePiecesAfterJoin = true;
        EXPECT_EQ(j.Join(), JobOutcome::WriteFailed);
        const std::string partial = j.Partial();
        const std::string text = std::string(fault.text).find("%s") == std::string::npos
                                     ? std::string(fault.text)
                                     : PathMessage(fault.text, partial);
        j.ExpectError(text);
        for (const std::string& piece : set.pieces) EXPECT_TRUE(Exists(piece));
        // Until its rename the joined file is only the partial output.
        EXPECT_EQ(Exists(j.Output()), fault.fails(FileEvent{Kind::SyncFolder, "", "", 0}));
    }
    EXPECT_TRUE(std::none_of(log.events.begin(), log.events.end(),
                             [](const FileEvent& e) { return e.kind == Kind::Remove; }));
}

INSTANTIATE_TEST_SUITE_P(Table, DurabilityFault, ::testing::ValuesIn(kFaultScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
