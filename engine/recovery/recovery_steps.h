// The recovery data in the jobs: the join's first step, the verification
// and the repair. The data serve the set, never the other way: they
// rebuild only what the set cannot vouch for (a piece that is missing, or
// one they call damaged while the set fails its own checks); where they
// disagree with a set that holds, they are another set's and nothing is
// rewritten. Every rebuild is named. The jobs call these steps; nothing
// here knows the jobs.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/job.h"
#include "engine/recovery/recovery_run.h"
#include "engine/ui.h"

// The set's own verification of its bytes (the key check, the strong
// stream's authentication or the CRC-32), told through `prompter`:
// Succeeded only when the set joins to the right bytes.
using SetVouch = std::function<JobOutcome(IPrompter& prompter)>;

enum class RepairStep { NoData, AllGood, Repaired, KeptAsIs, NotRepairable, Failed, Stopped };

// The join's first step: rebuilds the missing pieces the data cover, and
// the damaged ones when the set does not vouch for them; asks nothing
// more than `vouch` does, and is quiet when there are no data.
RepairStep RepairBeforeJoin(RecoveryRun run, IPrompter& prompter, const std::string& firstPiece,
                            const SetVouch& vouch);

// A verification with the recovery data: each piece reported by them,
// the verdict by the set's own checks. Nothing when none are found.
std::optional<JobOutcome> VerifyWithRecoveryData(RecoveryRun run, IPrompter& prompter, const std::string& firstPiece,
                                                 const SetVouch& vouch);

// The repair job's work: rebuilds as the join's first step does, and says
// what was rebuilt once it is done.
JobOutcome RepairWithRecoveryData(RecoveryRun run, IPrompter& prompter, const std::string& firstPiece,
                                  const SetVouch& vouch);
