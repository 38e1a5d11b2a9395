// What the main window lends its pages: the shared tooltip window, the
// progress bar and status line, the Options page and the command line.
#pragma once

#include <windows.h>

#include "app/command_line.h"
#include "app/tooltips.h"
#include "engine/ui.h"

// Posted by a page's worker to its page as the worker ends.
constexpr UINT kWorkerEndedMessage = WM_APP + 1;
// A worker asks its page to focus a field (wParam: the control).
constexpr UINT WM_FOCUS_FIELD = WM_USER + 1;

struct PageServices {
    TooltipWindow& tooltips;
    IProgressView& progress;
    IOptionsView& options;
    const StartRequest& start;
    HACCEL& accelerators;  // loaded by the Split page, used by the main window
};
