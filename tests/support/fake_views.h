// Scripted stand-ins for the pages, the prompter and the progress view:
// they hold field values set by the test, answer questions from a script,
// and record every message, status text and focus request.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/ciphers.h"
#include "engine/job_state.h"
#include "engine/ui.h"

struct RecordedMessage {
    std::string text;
    std::string caption;
    unsigned style = 0;
    Answer answer = Answer::Ok;
};

class FakePrompter : public IPrompter {
public:
    // Answers for Yes/No questions, in order; when they run out: No.
    std::deque<Answer> answers;
    // Passwords for the prompt, in order; when they run out: `whenOut`.
    std::deque<std::string> passwords;
    PasswordReply whenOut = PasswordReply::Cancelled;
    // Called before each answer is taken, e.g. to put a missing piece in
    // place while the question is "on screen".
    std::function<void(const RecordedMessage&)> onMessage;

    std::vector<RecordedMessage> messages;
    int passwordPrompts = 0;

    Answer Message(const std::string& text, const std::string& caption, unsigned style) override;
    PasswordReply AskPassword(SecretString& password) override;

    // The last message, or an empty one.
    RecordedMessage Last() const { return messages.empty() ? RecordedMessage{} : messages.back(); }
};

class FakeProgress : public IProgressView {
public:
    uint32_t upper = 0;
    uint32_t position = 0;
    std::string status = "Ready";
    std::vector<std::string> statuses;   // every status text, in order
    std::vector<uint32_t> positions;     // every position set, in order

    void SetRange(uint32_t u) override { upper = u; }
    void SetPosition(uint32_t p) override { position = p; positions.push_back(p); }
    void SetStatus(const std::string& t) override { status = t; statuses.push_back(t); }
};

// Stops a job at a chosen point, with no timing: once the bar passes a
// position, or when the status line first shows a text.
class StopAtProgress : public FakeProgress {
public:
    StopAtProgress(JobState& job, uint32_t at) : m_job(job), m_at(at) {}
    StopAtProgress(JobState& job, std::string status) : m_job(job), m_status(std::move(status)) {}
    void SetPosition(uint32_t p) override {
        FakeProgress::SetPosition(p);
        if (m_status.empty() && p >= m_at) m_job.Stop();
    }
    void SetStatus(const std::string& t) override {
        FakeProgress::SetStatus(t);
        if (!m_status.empty() && t == m_status) m_job.Stop();
    }

private:
    JobState& m_job;
    uint32_t m_at = 0;
    std::string m_status;
};

class FakeOptions : public IOptionsView {
public:
    std::string bufferSizeText = "500";
    std::string rateText = "25";
    bool crcChecksEnabled = true;  // as the Options page starts
    bool deleteSourceAfterSplit = false;
    bool deletePiecesAfterJoin = false;
    uint8_t cipher = kCipherXor;  // the tests of the simple cipher's sets predate the strong one
    std::string recoveryPercentText = "0";
    bool bufferFollows = false;  // the command line without --buffer-kb

    std::string BufferSizeText() override { return bufferSizeText; }
    std::string RateText() override { return rateText; }
    bool CrcChecksEnabled() override { return crcChecksEnabled; }
    bool DeleteSourceAfterSplit() override { return deleteSourceAfterSplit; }
    bool DeletePiecesAfterJoin() override { return deletePiecesAfterJoin; }
    uint8_t CipherChosen() override { return cipher; }
    std::string RecoveryPercentText() override { return recoveryPercentText; }
    bool BufferFollowsPieceSize() override { return bufferFollows; }
};

class FakeJobPage {
public:
    // Begin() is the front end's, before each run.
    JobState job;
    std::vector<Field> focused;
    std::string buttonText;
};

class FakeSplitPage : public ISplitPageView, public FakeJobPage {
public:
    bool bySize = true;
    std::string sizeOrCount = "1350";
    bool unitKb = true;
    bool encrypt = false;
    std::string password;
    std::string source;
    std::string destination;
    std::string baseName;
    bool compress = false;
    bool selfJoining = false;
    bool keepExtension = false;

    JobState& Job() override { return job; }
    void FocusField(Field f) override { focused.push_back(f); }
    void SetButtonText(const std::string& t) override { buttonText = t; }
    bool BySize() override { return bySize; }
    std::string SizeOrCountText() override { return sizeOrCount; }
    void ClearSizeOrCount() override { sizeOrCount.clear(); }
    bool UnitKb() override { return unitKb; }
    bool Encrypt() override { return encrypt; }
    SecretString Password() override { return SecretString(password); }
    std::string SourcePath() override { return source; }
    std::string DestinationFolder() override { return destination; }
    std::string BaseName() override { return baseName; }
    bool Compress() override { return compress; }
    bool SelfJoining() override { return selfJoining; }
    bool KeepExtension() override { return keepExtension; }
};

class FakeJoinPage : public IJoinPageView, public FakeJobPage {
public:
    std::string source;
    std::string destination;
    std::string fileInformation;
    int fileInformationWrites = 0;
    bool resume = false;
    bool askAboutPartial = false;
    bool takesPrograms = false;

    JobState& Job() override { return job; }
    void FocusField(Field f) override { focused.push_back(f); }
    void SetButtonText(const std::string& t) override { buttonText = t; }
    std::string SourcePath() override { return source; }
    std::string DestinationFolder() override { return destination; }
    bool ResumeJoin() override { return resume; }
    bool AskAboutPartial() override { return askAboutPartial; }
    bool TakesSelfJoiningPrograms() override { return takesPrograms; }
    void SetFileInformation(const std::string& t) override { fileInformation = t; ++fileInformationWrites; }
};
