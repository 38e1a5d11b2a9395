// The About box: name, version and the two links.
#pragma once

#include "winui/dialog.h"

class CAboutBox : public winui::Dialog {
public:
    CAboutBox();

private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    bool IsLink(HWND control) const;
};
