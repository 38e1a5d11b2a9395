// The Split and Join pages and the Options page over the command line's
// arguments.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "common/secret_string.h"
#include "engine/ui.h"

class CliSplitPage : public ISplitPageView {
public:
    CliSplitPage(const CliArguments& arguments, SecretString password);
    CliSplitPage(const CliSplitPage&) = delete;
    CliSplitPage& operator=(const CliSplitPage&) = delete;

    JobState& Job() override { return m_job; }
    void FocusField(Field) override {}
    void SetButtonText(const std::string&) override {}
    bool BySize() override { return m_arguments.bySize; }
    std::string SizeOrCountText() override { return m_sizeOrCount; }
    void ClearSizeOrCount() override { m_sizeOrCount.clear(); }
    bool UnitKb() override { return m_arguments.unitKb; }
    bool Encrypt() override { return m_arguments.encrypt; }
    SecretString Password() override { return m_password; }
    std::string SourcePath() override { return m_arguments.source; }
    std::string DestinationFolder() override { return m_destination; }
    std::string BaseName() override { return m_baseName; }
    bool Compress() override { return m_arguments.compress; }
    bool SelfJoining() override { return m_arguments.selfJoining; }
    bool KeepExtension() override { return m_arguments.keepExtension; }

private:
    const CliArguments& m_arguments;
    SecretString m_password;
    std::string m_sizeOrCount;
    std::string m_destination;
    std::string m_baseName;
    JobState m_job;
};

class CliJoinPage : public IJoinPageView {
public:
    explicit CliJoinPage(const CliArguments& arguments);

    JobState& Job() override { return m_job; }
    void FocusField(Field) override {}
    void SetButtonText(const std::string&) override {}
    std::string SourcePath() override { return m_source; }
    std::string DestinationFolder() override { return m_destination; }
    bool ResumeJoin() override { return m_resume; }
    bool TakesSelfJoiningPrograms() override { return true; }
    void SetFileInformation(const std::string& text) override;

    const std::string& FileInformation() const { return m_information; }

private:
    std::string m_source;
    std::string m_destination;
    std::string m_information;
    bool m_resume;
    JobState m_job;
};

class CliOptions : public IOptionsView {
public:
    explicit CliOptions(const CliArguments& arguments) : m_arguments(arguments) {}

    std::string BufferSizeText() override { return m_arguments.bufferKbText.value_or(kDefaultBufferKb); }
    std::string RateText() override { return m_arguments.rateText; }
    bool CrcChecksEnabled() override { return m_arguments.crc; }
    bool DeleteSourceAfterSplit() override { return m_arguments.deleteSource; }
    bool DeletePiecesAfterJoin() override { return m_arguments.deletePieces; }
    // --cipher: strong unless the simple one is asked for.
    uint8_t CipherChosen() override { return m_arguments.cipher; }
    std::string RecoveryPercentText() override { return m_arguments.recoveryText; }
    bool BufferFollowsPieceSize() override { return !m_arguments.bufferKbText; }

private:
    const CliArguments& m_arguments;
};
