// How a job tells the user that it failed or was aborted.
#pragma once

#include <cstdint>
#include <string>

#include "engine/job.h"
#include "engine/ui.h"

// `format` with its first "%s" replaced by `path`; no other conversion is
// interpreted, so a path holding '%' is shown as it is.
std::string PathMessage(const char* format, const std::string& path);

// The damaged-piece text: the piece and the offset in it where the damage is.
std::string DamagedAtMessage(const std::string& piece, uint64_t offset);

// The job's "Error" box (error icon); returns `outcome` to end the job with.
JobOutcome ShowJobError(IPrompter& prompter, const std::string& text,
                        JobOutcome outcome = JobOutcome::RefusedInput);

// The same with a detail line for the front ends that show one.
JobOutcome ShowJobError(IPrompter& prompter, const std::string& text, const std::string& detail,
                        JobOutcome outcome);

// "Aborted" (warning icon) after a question the user answered No.
JobOutcome ShowAborted(IPrompter& prompter);
