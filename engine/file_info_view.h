// The six lines that describe a piece set.
#pragma once

#include <string>

#include "common/file_info.h"
#include "engine/ui.h"

std::string BuildFileInfoText(const FileInfoRecord& record);

// Reads the record of the page's source file and shows it in the page's
// information box, or says why not.
void ViewFileInformation(IJoinPageView& page, IPrompter& prompter);
