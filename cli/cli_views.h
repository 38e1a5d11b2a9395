// The Split and Join pages and the Options page over the command line's
// arguments.
#pragma once

#include <atomic>
#include <string>

#include "cli/arguments.h"
#include "engine/ui.h"

// The running flag of a command-line job. A Ctrl+C clears it; when it came
// before the job set the flag, every later look at it clears it again.
class RunningFlag {
public:
    std::atomic<bool>& Get();

private:
    std::atomic<bool> m_running{false};
};

class CliSplitPage : public ISplitPageView {
public:
    CliSplitPage(const CliArguments& arguments, std::string password);
    ~CliSplitPage() override;
    CliSplitPage(const CliSplitPage&) = delete;
    CliSplitPage& operator=(const CliSplitPage&) = delete;

    std::atomic<bool>& Running() override { return m_running.Get(); }
    void FocusField(Field) override {}
    void SetButtonText(const std::string&) override {}
    bool BySize() override { return m_arguments.bySize; }
    std::string SizeOrCountText() override { return m_sizeOrCount; }
    void ClearSizeOrCount() override { m_sizeOrCount.clear(); }
    bool UnitKb() override { return m_arguments.unitKb; }
    bool Encrypt() override { return m_arguments.encrypt; }
    std::string Password() override { return m_password; }
    std::string SourcePath() override { return m_arguments.source; }
    std::string DestinationFolder() override { return m_destination; }
    std::string BaseName() override { return m_baseName; }
    bool Compress() override { return m_arguments.compress; }
    bool SelfJoining() override { return m_arguments.selfJoining; }
    bool KeepExtension() override { return m_arguments.keepExtension; }

private:
    const CliArguments& m_arguments;
    std::string m_password;
    std::string m_sizeOrCount;
    std::string m_destination;
    std::string m_baseName;
    RunningFlag m_running;
};

class CliJoinPage : public IJoinPageView {
public:
    explicit CliJoinPage(const CliArguments& arguments);

    std::atomic<bool>& Running() override { return m_running.Get(); }
    void FocusField(Field) override {}
    void SetButtonText(const std::string&) override {}
    std::string SourcePath() override { return m_source; }
    std::string DestinationFolder() override { return m_destination; }
    void SetFileInformation(const std::string& text) override;

    bool HasFileInformation() const { return m_hasInformation; }
    const std::string& FileInformation() const { return m_information; }

private:
    std::string m_source;
    std::string m_destination;
    std::string m_information;
    bool m_hasInformation = false;
    RunningFlag m_running;
};

class CliOptions : public IOptionsView {
public:
    explicit CliOptions(const CliArguments& arguments) : m_arguments(arguments) {}

    std::string BufferSizeText() override { return m_arguments.bufferKbText; }
    std::string RateText() override { return m_arguments.rateText; }
    bool CrcChecksDisabled() override { return !m_arguments.crc; }
    bool DeleteSourceAfterSplit() override { return m_arguments.deleteSource; }
    bool DeletePiecesAfterJoin() override { return m_arguments.deletePieces; }
    // Only the simple cipher is offered.
    bool SimpleCipherChecked() override { return true; }
    bool BlowfishCipherChecked() override { return false; }

private:
    const CliArguments& m_arguments;
};
