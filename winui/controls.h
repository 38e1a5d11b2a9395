// Small helpers over the controls of a dialog, by control id. Each works
// from any thread (they send messages, as Windows does across threads).
#pragma once

#include <windows.h>

#include <string>

#include "common/secret_string.h"

namespace winui {

std::string Text(HWND window);
// A password field's text, with no copy left behind in freed memory.
SecretString SecretText(HWND window);
void SetText(HWND window, const std::string& text);

std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::string& text);

bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);

void ShowItem(HWND dialog, int id, bool visible);
void EnableItem(HWND dialog, int id, bool enabled);
// Focus through the dialog manager, so the default button follows.
void FocusItem(HWND dialog, int id);

// Moves `window` to the middle of its owner (or of the screen without one).
void CenterWindow(HWND window);

}  // namespace winui
