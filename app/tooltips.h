// The one tooltip window every page registers its hover texts with.
#pragma once

#include <windows.h>

#include <string>

class TooltipWindow {
public:
    TooltipWindow();
    ~TooltipWindow();
    TooltipWindow(const TooltipWindow&) = delete;
    TooltipWindow& operator=(const TooltipWindow&) = delete;

    // The tool is the control itself; the tooltip subclasses it to see the
    // mouse, and keeps its own copy of the text.
    void Add(HWND control, const std::string& text);
    HWND Handle() const { return m_hwnd; }

private:
    HWND m_hwnd;
};
