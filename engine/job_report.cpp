#include "engine/job_report.h"

#include "engine/messages.h"

std::string PathMessage(const char* format, const std::string& path) {
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

std::string DamagedAtMessage(const std::string& piece, uint64_t offset) {
    // The number first: a piece's name may hold '%'.
    std::string format(msg::kVerifyDamagedFormat);
    const size_t at = format.find("%llu");
    if (at != std::string::npos) format.replace(at, 4, std::to_string(offset));
    return PathMessage(format.c_str(), piece);
}

JobOutcome ShowJobError(IPrompter& prompter, const std::string& text, JobOutcome outcome) {
    prompter.Message(text, msg::kError, kStyleOk | kIconError);
    return outcome;
}

JobOutcome ShowJobError(IPrompter& prompter, const std::string& text, const std::string& detail,
                        JobOutcome outcome) {
    if (detail.empty()) return ShowJobError(prompter, text, outcome);
    prompter.MessageWithDetail(text, detail, msg::kError, kStyleOk | kIconError);
    return outcome;
}

JobOutcome ShowAborted(IPrompter& prompter) {
    prompter.Message(msg::kAborted, msg::kWarning, kStyleOk | kIconWarning);
    return JobOutcome::Declined;
}
