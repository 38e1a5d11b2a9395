#include "cli/commands.h"

#include <optional>

#include "cli/cli_views.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/json_text.h"
#include "cli/password_file.h"
#include "cli/progress_line.h"
#include "cli/set_json.h"
#include "cli/sfx_options.h"
#include "cli/terminal_prompter.h"
#include "common/printable.h"
#include "engine/file_info_view.h"
#include "engine/join_job.h"
#include "engine/messages.h"
#include "engine/set_survey.h"
#include "engine/sfx/sfx_settings.h"
#include "engine/sfx/sfx_writer.h"
#include "engine/split_job.h"

namespace {

// The first line of --password-file, read before anything else happens.
bool LoadPasswordFile(const CliArguments& arguments, Console& console, const std::string& programName,
                      std::optional<SecretString>& password) {
    if (!arguments.passwordFile) return true;
    SecretString line;
    switch (ReadPasswordFile(*arguments.passwordFile, line)) {
        case PasswordFileRead::Read: break;
        case PasswordFileRead::NotRead:
            console.err << programName << ": cannot read the password file '" << *arguments.passwordFile
                        << "'\n";
            return false;
        case PasswordFileRead::NotText:
            console.err << programName << ": the password file '" << *arguments.passwordFile
                        << "' holds a byte that is no character in UTF-8 or the ANSI code page\n";
            return false;
    }
    password = std::move(line);
    return true;
}

int StoppedStatus(Console& console) {
    console.err << msg::kStatusStopped << "\n";
    return kExitAborted;
}

int Finish(JobOutcome outcome, ProgressLine& line, Console& console) {
    line.Break();
    if (Interrupted()) console.err << msg::kStatusStopped << "\n";
    return ExitStatusFor(outcome);
}

PromptPolicy PolicyFor(const CliArguments& arguments, const std::string& programName) {
    PromptPolicy policy;
    policy.yesCreatesFolder = arguments.yes;
    policy.programName = programName;
    policy.messagesToStderr = arguments.json || arguments.toStdout;
    return policy;
}

// Passes everything on, and keeps the messages for the JSON object.
class RecordingPrompter : public IPrompter {
public:
    explicit RecordingPrompter(IPrompter& inner) : m_inner(inner) {}

    Answer Message(const std::string& text, const std::string& caption, unsigned style) override {
        m_messages.Add(JsonObject().Text("caption", caption).Text("text", text).Str());
        return m_inner.Message(text, caption, style);
    }
    PasswordReply AskPassword(SecretString& password) override { return m_inner.AskPassword(password); }

    std::string Messages() const { return m_messages.Str(); }

private:
    IPrompter& m_inner;
    JsonArray m_messages;
};

// The record of `path` and its set's state, or the reason there is none.
void DescribeSet(const std::string& path, bool viewRules, JsonObject& json, std::string& error) {
    RecordScope scope;
    const char* refusal = nullptr;
    FileInfoResult result = ReadViewedRecord(path, scope.record, refusal, true);
    // A verification reads any first piece, however it is named.
    if (!viewRules && result == FileInfoResult::NotAFirstPiece) result = FileInfoResult::Shown;
    switch (result) {
        case FileInfoResult::Shown:
            json.Raw("record", RecordJson(scope.record)).Raw("set", SurveyJson(SurveySet(path, scope.record)));
            return;
        case FileInfoResult::Refused: error = refusal; break;
        case FileInfoResult::Unavailable: error = msg::kFileInfoUnavailable; break;
        case FileInfoResult::NotAFirstPiece: error = "not named like a first piece (-000 or .000)"; break;
    }
    json.Null("record").Null("set");
}

// The split's password: from the file, else typed once on the terminal.
// Empty when there is none; the job then says so.
SecretString SplitPassword(std::optional<SecretString>& fromFile, Console& console) {
    SecretString password;
    if (fromFile) {
        password = std::move(*fromFile);
    } else if (console.stdinIsTerminal) {
        if (!console.readSecret(kPasswordLabel, password)) password.Wipe();
    }
    return password;
}

// Runs a job as a page would: marked running first, Ctrl+C stops it.
template <typename Entry>
JobOutcome RunJob(JobState& job, Entry entry) {
    job.Begin();
    InterruptScope scope(job);
    return entry();
}

}  // namespace

int RunSplit(const CliArguments& arguments, Console& consoleIn, const std::string& programName) {
    // Standard input brings the data: no question may read it.
    Console console = consoleIn;
    if (arguments.FromStandardInput()) console.stdinIsTerminal = false;
    std::optional<SecretString> filePassword;
    if (!LoadPasswordFile(arguments, console, programName, filePassword)) return kExitError;
    SecretString password;
    if (arguments.encrypt) password = SplitPassword(filePassword, console);
    if (Interrupted()) return StoppedStatus(console);

    CliSplitPage page(arguments, std::move(password));
    CliOptions options(arguments);
    ProgressLine line(console.err, console.stderrIsTerminal, console.columns);
    TerminalPrompter prompter(console, line, PolicyFor(arguments, programName));
    SfxSettings sfx;
    std::string sfxError;
    if (!BuildSfxSettings(arguments.sfx, sfx, sfxError)) {
        console.err << programName << ": " << sfxError << "\n";
        return kExitError;
    }
    SplitContext context{page, options, prompter, line, sfx, EmbeddedStubImage(), arguments.threads};
    platform::File input;
    if (arguments.FromStandardInput()) {
        if (!input.OpenStandard(platform::StandardStream::Input)) {
            console.err << programName << ": cannot read standard input\n";
            return kExitError;
        }
        context.stream = &input;
        context.streamName = arguments.streamName.value_or("");
    }
    const JobOutcome outcome = RunJob(page.Job(), [&] { return SplitThreadEntry(context); });
    return Finish(outcome, line, console);
}

namespace {

// A join or a verification: both walk the set from its first piece.
int RunOverSet(const CliArguments& arguments, Console& console, const std::string& programName,
               JobOutcome (*entry)(JoinContext&)) {
    PromptPolicy policy = PolicyFor(arguments, programName);
    if (!LoadPasswordFile(arguments, console, programName, policy.passwordFromFile)) return kExitError;

    CliJoinPage page(arguments);
    CliOptions options(arguments);
    ProgressLine line(console.err, console.stderrIsTerminal, console.columns);
    TerminalPrompter prompter(console, line, std::move(policy));
    JoinContext context{page, options, prompter, line, arguments.threads};
    platform::File output;
    if (arguments.toStdout) {
        if (!output.OpenStandard(platform::StandardStream::Output)) {
            console.err << programName << ": cannot write to standard output\n";
            return kExitError;
        }
        context.stream = &output;
    }
    const JobOutcome outcome = RunJob(page.Job(), [&] { return entry(context); });
    return Finish(outcome, line, console);
}

}  // namespace

int RunJoin(const CliArguments& arguments, Console& console, const std::string& programName) {
    return RunOverSet(arguments, console, programName, JoinThreadEntry);
}

int RunVerify(const CliArguments& arguments, Console& console, const std::string& programName) {
    if (!arguments.json) return RunOverSet(arguments, console, programName, VerifyThreadEntry);

    PromptPolicy policy = PolicyFor(arguments, programName);
    JsonObject json;
    json.Text("firstPiece", arguments.source);
    int status = kExitError;
    std::string messages = "[]";
    if (LoadPasswordFile(arguments, console, programName, policy.passwordFromFile)) {
        CliJoinPage page(arguments);
        CliOptions options(arguments);
        ProgressLine line(console.err, console.stderrIsTerminal, console.columns);
        TerminalPrompter terminal(console, line, std::move(policy));
        RecordingPrompter prompter(terminal);
        JoinContext context{page, options, prompter, line, arguments.threads};
        const JobOutcome outcome = RunJob(page.Job(), [&] { return VerifyThreadEntry(context); });
        status = Finish(outcome, line, console);
        json.Text("result", ResultWord(outcome));
        messages = prompter.Messages();
    } else {
        json.Text("result", "refused");
    }
    // The state after the run: pieces inserted at a prompt count.
    std::string error;
    DescribeSet(arguments.source, false, json, error);
    json.Raw("messages", messages).Number("exitStatus", static_cast<uint64_t>(status));
    console.out << json.Str() << "\n";
    console.out.flush();
    return status;
}

int RunRepair(const CliArguments& arguments, Console& console, const std::string& programName) {
    return RunOverSet(arguments, console, programName, RepairThreadEntry);
}

namespace {

int InfoAsJson(const CliArguments& arguments, Console& console, const std::string& programName) {
    JsonObject json;
    json.Text("firstPiece", arguments.source);
    std::string error;
    DescribeSet(arguments.source, true, json, error);
    const int status = error.empty() ? kExitSuccess : kExitError;
    if (!error.empty()) {
        json.Text("error", error);
        console.err << programName << ": " << EscapeControlCharacters(error) << "\n";
    }
    json.Number("exitStatus", static_cast<uint64_t>(status));
    console.out << json.Str() << "\n";
    console.out.flush();
    return status;
}

}  // namespace

int RunInfo(const CliArguments& arguments, Console& console, const std::string& programName) {
    if (arguments.json) return InfoAsJson(arguments, console, programName);
    CliJoinPage page(arguments);
    ProgressLine noProgress(console.err, false, 0);
    TerminalPrompter prompter(console, noProgress, PolicyFor(arguments, programName));
    const FileInfoResult result = ViewFileInformation(page, prompter);
    if (result == FileInfoResult::NotAFirstPiece) {
        console.err << programName << ": '" << arguments.source
                    << "' is not named like a first piece (-000 or .000); nothing to show\n";
    }
    if (result == FileInfoResult::Unavailable) console.err << page.FileInformation() << "\n";
    if (result != FileInfoResult::Shown) return ExitStatusFor(result);
    const std::string& text = page.FileInformation();
    // Only the view's own line breaks and tabs reach the terminal.
    console.out << EscapeControlCharacters(text, true);
    if (!text.empty() && text.back() != '\n') console.out << "\n";
    console.out.flush();
    return ExitStatusFor(result);
}
