#include "engine/recovery/recovery_steps.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/file_info.h"
#include "common/par2/repair.h"
#include "common/paths.h"
#include "common/piece_names.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "engine/recovery/recovery_files.h"
#include "platform/platform.h"

namespace {

// The most decoding a rebuild may take, as lost slices squared times all
// slices (the solving and the coefficients grow so): a few seconds. A set
// of ours never comes near it; more is asked only by data made to hang.
constexpr double kMaxDecodingWork = 4294967296.0;

// What the recovery data say about the set's pieces.
struct Survey {
    RecoveryData data;
    par2::SetCheck check;
    std::vector<size_t> missing;   // pieces that are not there
    std::vector<size_t> disputed;  // pieces there that the data call damaged
};

enum class SurveyStep { NoData, Done, Stopped };

std::string NamesOf(const Survey& survey, const std::vector<size_t>& files) {
    std::string names;
    for (size_t f : files) names += (names.empty() ? "" : ", ") + survey.data.set.files[f].name;
    return names;
}

// The survey, with the set's files that are none of its pieces said once.
SurveyStep TakeSurvey(RecoveryRun run, IPrompter& prompter, const std::string& firstPiece, Survey& survey) {
    std::optional<RecoveryData> data = FindRecoveryData(firstPiece);
    if (!data) return SurveyStep::NoData;
    survey.data = std::move(*data);
    bool stopped = false;
    {
        BarReporter bar(run.progress, msg::kStatusCheckingRecovery);
        survey.check = par2::CheckSet(survey.data.set, survey.data.paths, LimitsFor(run),
                                      [&](uint64_t d, uint64_t t) { bar.Report(d, t); }, stopped);
    }
    if (stopped) return SurveyStep::Stopped;
    for (size_t f : survey.data.pieceOrder) {
        const par2::FileState state = survey.check.files[f].state;
        if (state == par2::FileState::Missing) survey.missing.push_back(f);
        if (state == par2::FileState::Damaged) survey.disputed.push_back(f);
    }
    if (!survey.data.others.empty()) {
        prompter.Message(PathMessage(msg::kRecoveryNotPiecesFormat, NamesOf(survey, survey.data.others)), msg::kWarning,
                         kStyleOk | kIconWarning);
    }
    return SurveyStep::Done;
}

// The set's pieces that the recovery data do not cover, by the record's
// piece count (nothing when the first piece cannot tell it).
std::vector<std::string> UncoveredPieces(const Survey& survey, const std::string& firstPiece) {
    platform::File file;
    RecordScope scope;
    if (!file.Open(firstPiece, platform::OpenMode::Read) ||
        !SerializeFileInfo(&file, firstPiece, scope.record, false, RecordTexts::Skip))
        return {};
    std::vector<std::string> uncovered;
    for (int i = 0; i < scope.record.pieceCount && i < 100000; ++i) {
        const std::optional<std::string> name = PieceNameInSet(firstPiece, i);
        if (!name) break;
        const bool covered = std::any_of(survey.data.pieceOrder.begin(), survey.data.pieceOrder.end(),
                                         [&](size_t f) { return survey.data.paths[f] == *name; });
        if (!covered) uncovered.push_back(paths::FileName(*name));
    }
    return uncovered;
}

// One line per piece (good, damaged, missing) and whether the set can be
// repaired.
std::string DescribeCheck(const Survey& survey) {
    std::string text;
    for (size_t f : survey.data.pieceOrder) {
        const par2::FileState state = survey.check.files[f].state;
        const char* format = state == par2::FileState::Good      ? msg::kPieceGoodFormat
                             : state == par2::FileState::Damaged ? msg::kPieceDamagedFormat
                                                                 : msg::kPieceMissingStateFormat;
        text += PathMessage(format, survey.data.set.files[f].name) + "\n";
    }
    if (survey.check.Repairable()) return text + msg::kSetRepairable;
    char line[256];
    std::snprintf(line, sizeof line, msg::kSetNotRepairableFormat, survey.check.lostSlices, survey.check.recoverySlices);
    return text + line;
}

struct Rebuild {
    RepairStep step = RepairStep::Repaired;
    std::vector<size_t> rebuilt;
    std::string failedPath;
};

// Rebuilds the pieces `chosen`, and nothing else: every other file counts
// as settled (its slices that failed are still solved for, never written).
// The rebuilt are named at once unless the caller names them at its end.
Rebuild RebuildPieces(RecoveryRun run, IPrompter& prompter, const Survey& survey, const std::vector<size_t>& chosen,
                      bool nameNow) {
    Rebuild result;
    par2::SetCheck plan = survey.check;
    for (size_t f = 0; f < plan.files.size(); ++f) {
        if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) plan.files[f].state = par2::FileState::Good;
    }
    const double lost = static_cast<double>(plan.lostSlices);
    if (plan.lostSlices > plan.recoverySlices) {
        run.progress.SetStatus(msg::kRecoveryCannotRebuild);
        result.step = RepairStep::NotRepairable;
        return result;
    }
    if (lost * lost * static_cast<double>(survey.data.set.InputSliceCount()) > kMaxDecodingWork) {
        prompter.Message(msg::kRecoveryTooMuchWork, msg::kWarning, kStyleOk | kIconWarning);
        result.step = RepairStep::NotRepairable;
        return result;
    }
    BarReporter bar(run.progress, msg::kStatusRebuildingPieces);
    const par2::RepairResult repaired = par2::RepairSet(survey.data.set, survey.data.paths, plan, LimitsFor(run),
                                                        [&](uint64_t d, uint64_t t) { bar.Report(d, t); });
    result.rebuilt = repaired.repaired;
    if (!result.rebuilt.empty()) {
        const std::string names = PathMessage(msg::kStatusRebuiltFormat, NamesOf(survey, result.rebuilt));
        run.progress.SetStatus(names);
        if (nameNow) prompter.Message(names, msg::kWarning, kStyleOk | kIconWarning);
    }
    switch (repaired.status) {
        case par2::RepairStatus::Done: break;
        case par2::RepairStatus::Stopped: result.step = RepairStep::Stopped; break;
        case par2::RepairStatus::NotEnoughRecovery:
            run.progress.SetStatus(msg::kRecoveryCannotRebuild);
            result.step = RepairStep::NotRepairable;
            break;
        default:
            result.failedPath = repaired.path;
            result.step = RepairStep::Failed;
    }
    return result;
}

// Messages held back from a step whose verdict is told otherwise; passed
// on when it ends in anything but a verdict.
class HeldPrompter : public IPrompter {
public:
    explicit HeldPrompter(IPrompter& inner) : m_inner(inner) {}
    Answer Message(const std::string& text, const std::string& caption, unsigned style) override {
        m_held.push_back({text, caption, style});
        return (style & kStyleYesNo) == kStyleYesNo ? Answer::No : Answer::Ok;
    }
    PasswordReply AskPassword(SecretString& password) override { return m_inner.AskPassword(password); }
    void PassOn() {
        for (const Held& held : m_held) m_inner.Message(held.text, held.caption, held.style);
        m_held.clear();
    }

private:
    struct Held {
        std::string text, caption;
        unsigned style;
    };
    IPrompter& m_inner;
    std::vector<Held> m_held;
};

// No answer from the set: the password was not given. Anything else but
// success (a mismatch, damage, a piece too short, a record that does not
// read) is a set that cannot vouch for itself.
bool NoAnswer(JobOutcome outcome) {
    return outcome == JobOutcome::PasswordCancelled || outcome == JobOutcome::NoPassword;
}

// Rebuilds what the set cannot vouch for: the missing pieces first; then,
// when the data call pieces damaged that are there, the set's own checks
// decide whether those are rebuilt or the data are another set's.
RepairStep Repair(RecoveryRun run, IPrompter& prompter, Survey& survey, const SetVouch& vouch, bool nameNow,
                  std::vector<size_t>& rebuilt, std::string& failedPath) {
    if (!survey.missing.empty()) {
        const Rebuild missing = RebuildPieces(run, prompter, survey, survey.missing, nameNow);
        rebuilt = missing.rebuilt;
        failedPath = missing.failedPath;
        if (missing.step != RepairStep::Repaired) return missing.step;
    }
    if (survey.disputed.empty()) return survey.missing.empty() ? RepairStep::AllGood : RepairStep::Repaired;
    HeldPrompter held(prompter);
    const JobOutcome own = vouch(held);
    if (own == JobOutcome::Stopped) return RepairStep::Stopped;
    if (own == JobOutcome::Succeeded) {
        prompter.Message(PathMessage(msg::kRecoveryOfAnotherSetFormat, NamesOf(survey, survey.disputed)),
                         msg::kWarning, kStyleOk | kIconWarning);
        return RepairStep::KeptAsIs;
    }
    if (NoAnswer(own)) {
        held.PassOn();
        return RepairStep::NotRepairable;
    }
    const Rebuild damaged = RebuildPieces(run, prompter, survey, survey.disputed, nameNow);
    rebuilt.insert(rebuilt.end(), damaged.rebuilt.begin(), damaged.rebuilt.end());
    failedPath = damaged.failedPath;
    return damaged.step;
}

}  // namespace

RepairStep RepairBeforeJoin(RecoveryRun run, IPrompter& prompter, const std::string& firstPiece,
                            const SetVouch& vouch) {
    Survey survey;
    const SurveyStep surveyed = TakeSurvey(run, prompter, firstPiece, survey);
    if (surveyed == SurveyStep::NoData) return RepairStep::NoData;
    if (surveyed == SurveyStep::Stopped) return RepairStep::Stopped;
    std::vector<size_t> rebuilt;
    std::string failed;
    return Repair(run, prompter, survey, vouch, true, rebuilt, failed);
}

std::optional<JobOutcome> VerifyWithRecoveryData(RecoveryRun run, IPrompter& prompter, const std::string& firstPiece,
                                                 const SetVouch& vouch) {
    Survey survey;
    const SurveyStep surveyed = TakeSurvey(run, prompter, firstPiece, survey);
    if (surveyed == SurveyStep::NoData) return std::nullopt;
    if (surveyed == SurveyStep::Stopped) return JobOutcome::Stopped;
    // A missing piece leaves the set nothing to check itself by.
    if (!survey.missing.empty()) {
        prompter.Message(DescribeCheck(survey), msg::kFailure, kStyleOk | kIconError);
        return JobOutcome::VerifyFailed;
    }
    HeldPrompter held(prompter);
    const JobOutcome own = vouch(held);
    if (own == JobOutcome::Stopped) return own;
    if (own == JobOutcome::Succeeded) {
        if (!survey.disputed.empty()) {
            prompter.Message(PathMessage(msg::kRecoveryOfAnotherSetFormat, NamesOf(survey, survey.disputed)),
                             msg::kWarning, kStyleOk | kIconWarning);
        }
        held.PassOn();
        return own;
    }
    if (NoAnswer(own)) {
        held.PassOn();
        return own;
    }
    if (!survey.disputed.empty()) {
        prompter.Message(DescribeCheck(survey), msg::kFailure, kStyleOk | kIconError);
        return JobOutcome::VerifyFailed;
    }
    // The verification does not read a self-joining set by its executable
    // yet: such a set has no checks of its own here.
    const bool unread = own == JobOutcome::RefusedInput && IsSelfJoiningFirstPiece(firstPiece);
    if (own != JobOutcome::NotVerified && !unread) {
        // The data vouch for every piece they cover, and the set still
        // fails its own checks: its verdict stands.
        held.PassOn();
        return JobOutcome::VerifyFailed;
    }
    // No checks of its own: the data are the only witness, and only for
    // what they cover.
    const std::vector<std::string> uncovered = UncoveredPieces(survey, firstPiece);
    if (uncovered.empty()) {
        prompter.Message(msg::kSetVerifiedByRecovery, msg::kSuccess, kStyleOk);
        return JobOutcome::Succeeded;
    }
    std::string names;
    for (const std::string& name : uncovered) names += (names.empty() ? "" : ", ") + name;
    prompter.Message(PathMessage(msg::kRecoveryUncoveredFormat, names), msg::kWarning, kStyleOk | kIconWarning);
    held.PassOn();
    return unread ? JobOutcome::RefusedInput : JobOutcome::NotVerified;
}

JobOutcome RepairWithRecoveryData(RecoveryRun run, IPrompter& prompter, const std::string& firstPiece,
                                  const SetVouch& vouch) {
    Survey survey;
    const SurveyStep surveyed = TakeSurvey(run, prompter, firstPiece, survey);
    if (surveyed == SurveyStep::NoData) return ShowJobError(prompter, msg::kNoRecoveryData, JobOutcome::RefusedInput);
    if (surveyed == SurveyStep::Stopped) return JobOutcome::Stopped;
    std::vector<size_t> rebuilt;
    std::string failed;
    switch (Repair(run, prompter, survey, vouch, false, rebuilt, failed)) {
        case RepairStep::Stopped: return JobOutcome::Stopped;
        case RepairStep::KeptAsIs: return JobOutcome::Succeeded;  // said so
        case RepairStep::AllGood:
            prompter.Message(msg::kNothingToRepair, msg::kSuccess, kStyleOk);
            return JobOutcome::Succeeded;
        case RepairStep::Repaired: {
            std::string text = msg::kPiecesRepaired;
            for (size_t f : rebuilt) text += "\n" + survey.data.set.files[f].name;
            prompter.Message(text, msg::kSuccess, kStyleOk);
            return JobOutcome::Succeeded;
        }
        case RepairStep::NotRepairable: {
            // What is left after what was rebuilt.
            Survey after;
            HeldPrompter saidBefore(prompter);
            if (TakeSurvey(run, saidBefore, firstPiece, after) == SurveyStep::Done) survey = std::move(after);
            prompter.Message(DescribeCheck(survey), msg::kFailure, kStyleOk | kIconError);
            return JobOutcome::DamagedSet;
        }
        default:
            return ShowJobError(prompter, PathMessage(msg::kRepairFailedFormat, failed), JobOutcome::WriteFailed);
    }
}
