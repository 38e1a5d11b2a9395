#include "engine/job_report.h"

#include "engine/messages.h"
#include "engine/path_message.h"

JobOutcome ShowJobError(IPrompter& prompter, const std::string& text, JobOutcome outcome) {
    prompter.Message(text, msg::kError, kStyleOk | kIconError);
    return outcome;
}

JobOutcome ShowAborted(IPrompter& prompter) {
    prompter.Message(msg::kAborted, msg::kWarning, kStyleOk | kIconWarning);
    return JobOutcome::Declined;
}

JobOutcome ReportUnexpected(IPrompter& prompter, const char* what) {
    try {
        ShowJobError(prompter, PathMessage(msg::kUnexpectedErrorFormat, what), JobOutcome::Failed);
    } catch (...) {
        // Nobody to tell; the outcome still says it.
    }
    return JobOutcome::Failed;
}
