// Handing addresses and the help page to the system.
#pragma once

#include <string>

// Through the shell's Internet shortcut object, or ShellExecuteEx when that
// fails; true when the system took the address.
bool OpenUrl(const std::string& url);

// The help page beside the program, opened through the shell. Nothing is
// reported when it is missing.
void OpenHelp();
