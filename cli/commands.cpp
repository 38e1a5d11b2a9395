#include "cli/commands.h"

#include <optional>

#include "cli/cli_views.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/password_file.h"
#include "cli/progress_line.h"
#include "cli/terminal_prompter.h"
#include "engine/file_info_view.h"
#include "engine/join_job.h"
#include "engine/messages.h"
#include "engine/split_job.h"
#include "sfx/sfx_settings.h"
#include "sfx/sfx_writer.h"

namespace {

// The first line of --password-file, read before anything else happens.
bool LoadPasswordFile(const CliArguments& arguments, Console& console, const std::string& programName,
                      std::optional<std::string>& password) {
    if (!arguments.passwordFile) return true;
    std::string line;
    if (!ReadPasswordFile(*arguments.passwordFile, line)) {
        console.err << programName << ": cannot read the password file '" << *arguments.passwordFile
                    << "'\n";
        return false;
    }
    password = std::move(line);
    return true;
}

int StoppedStatus(Console& console) {
    console.err << msg::kStatusStopped << "\n";
    return kExitAborted;
}

int Finish(JobOutcome outcome, const TerminalPrompter& prompter, ProgressLine& line, Console& console) {
    line.Break();
    bool interrupted = Interrupted();
    if (interrupted) StoppedStatus(console);
    return ExitStatusFor(outcome, prompter.Record(), interrupted);
}

PromptPolicy PolicyFor(const CliArguments& arguments, const std::string& programName) {
    PromptPolicy policy;
    policy.yesCreatesFolder = arguments.yes;
    policy.programName = programName;
    return policy;
}

// The split's password: from the file, else typed once on the terminal.
// Empty when there is none; the job then says so.
std::string SplitPassword(std::optional<std::string>& fromFile, Console& console) {
    std::string password;
    if (fromFile) {
        password = *fromFile;
        WipeString(*fromFile);
    } else if (console.stdinIsTerminal) {
        if (!console.readSecret(kPasswordLabel, password)) WipeString(password);
    }
    return password;
}

}  // namespace

int RunSplit(const CliArguments& arguments, Console& console, const std::string& programName) {
    std::optional<std::string> filePassword;
    if (!LoadPasswordFile(arguments, console, programName, filePassword)) return kExitError;
    std::string password;
    if (arguments.encrypt) password = SplitPassword(filePassword, console);
    if (Interrupted()) return StoppedStatus(console);

    CliSplitPage page(arguments, std::move(password));
    CliOptions options(arguments);
    ProgressLine line(console.err, console.stderrIsTerminal, console.columns);
    TerminalPrompter prompter(console, line, PolicyFor(arguments, programName));
    SfxSettings sfx;
    SplitContext context{page, options, prompter, line, sfx, EmbeddedStubImage(), arguments.threads};
    JobOutcome outcome;
    {
        InterruptScope scope(page.Running());
        outcome = SplitThreadEntry(context);
    }
    return Finish(outcome, prompter, line, console);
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
    JobOutcome outcome;
    {
        InterruptScope scope(page.Running());
        outcome = entry(context);
    }
    return Finish(outcome, prompter, line, console);
}

}  // namespace

int RunJoin(const CliArguments& arguments, Console& console, const std::string& programName) {
    return RunOverSet(arguments, console, programName, JoinThreadEntry);
}

int RunVerify(const CliArguments& arguments, Console& console, const std::string& programName) {
    return RunOverSet(arguments, console, programName, VerifyThreadEntry);
}

int RunInfo(const CliArguments& arguments, Console& console, const std::string& programName) {
    CliJoinPage page(arguments);
    ProgressLine noProgress(console.err, false, 0);
    TerminalPrompter prompter(console, noProgress, PolicyFor(arguments, programName));
    ViewFileInformation(page, prompter);
    if (prompter.Record().errorShown) return kExitError;
    if (!page.HasFileInformation()) {
        // The view shows sets only under a first piece's name.
        console.err << programName << ": '" << arguments.source
                    << "' is not named like a first piece (-000 or .000); nothing to show\n";
        return kExitError;
    }
    const std::string& text = page.FileInformation();
    if (text == msg::kFileInfoUnavailable) {
        console.err << text << "\n";
        return kExitError;
    }
    console.out << text;
    if (!text.empty() && text.back() != '\n') console.out << "\n";
    console.out.flush();
    return kExitSuccess;
}
