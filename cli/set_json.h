// What `info --json` and `verify --json` print about a set.
#pragma once

#include <string>

#include "common/file_info.h"
#include "engine/job.h"
#include "engine/set_survey.h"

// The record's fields (its texts are not read), and the name a join here
// writes.
std::string RecordJson(const FileInfoRecord& record);
// The pieces found and how much of the file they hold.
std::string SurveyJson(const SetSurvey& survey);
// A verification's end in one word: "verified", "unverified", "mismatch", ...
const char* ResultWord(JobOutcome outcome);
