// The self-joining program's join over a set written by hand into a
// temporary folder, which is its working folder while it runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "engine/join/stub_join.h"
#include "platform/platform.h"
#include "tests/support/fake_views.h"
#include "tests/support/piece_set_builder.h"
#include "tests/support/temp_dir.h"

// The stub looks for its pieces and writes a bare-named output in the
// working folder.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

class TextLog final : public IStubJoinView {
public:
    std::vector<std::string> texts;
    void SetProgressText(const std::string& text) override { texts.push_back(text); }
};

inline std::vector<uint8_t> StandInImage() {
    std::vector<uint8_t> image(3000, 0x90);
    image[0] = 'M';
    image[1] = 'Z';
    return image;
}

struct Loaded {
    FileInfoRecord record;
    bool accepted = false;
    Loaded() { InitFileInfo(record); }
    ~Loaded() { FreeFileInfo(record); }
};

inline void Load(const std::string& exe, Loaded& loaded) {
    const bool read = SerializeFileInfo(nullptr, exe, loaded.record, false);
    loaded.accepted = StubRecordAccepted(read, loaded.record, GetFileSizeByName(exe));
}

class StubJoinTest : public ::testing::Test {
public:  // the case tables arrange a run through these
    PieceSetPlan plan;
    SelfJoiningPlan sfx;
    TempDir dir;
    FakePrompter prompter;
    TextLog view;
    std::vector<unsigned> sleeps;
    StubPauses pauses;
    platform::IFileEvents* fileEvents = nullptr;

    StubJoinTest() {
        sfx.stub = StandInImage();
        plan.baseName = "set";
        plan.originalName = "original.bin";
        pauses.sleep = [this](unsigned ms) { sleeps.push_back(ms); };
    }

    PieceSet Write() { return WriteSelfJoiningSet(dir.Path(), plan, sfx); }

    StubJoinResult Join(const PieceSet& set, const std::string& password = std::string()) {
        Loaded loaded;
        Load(set.First(), loaded);
        EXPECT_TRUE(loaded.accepted);
        WorkingFolder here(dir.Path());
        return StubJoinWorker(loaded.record, set.First(), SecretString(password), prompter, view, pauses, fileEvents);
    }

    std::vector<uint8_t> Output() const { return ReadWholeFile(dir.File(plan.originalName)); }
    // The partial output an unfinished run left; empty when there is none.
    std::string Partial() const {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir.Path()))) {
            const std::string name = entry.path().filename().u8string();
            if (name.rfind("." + plan.originalName + ".", 0) == 0 && name.size() > 8 &&
                name.compare(name.size() - 8, 8, ".partial") == 0)
                return entry.path().u8string();
        }
        return std::string();
    }
};
