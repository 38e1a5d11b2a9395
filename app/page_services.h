// What the main window lends its pages: the shared tooltip window, the
// progress bar and status line, the taskbar button, the Options page and the
// command line.
#pragma once

#include "app/command_line.h"
#include "app/tooltips.h"
#include "engine/ui.h"
#include "winui/taskbar.h"

struct PageServices {
    TooltipWindow& tooltips;
    IProgressView& progress;
    winui::TaskbarButton& taskbar;
    IOptionsView& options;
    const StartRequest& start;
};
