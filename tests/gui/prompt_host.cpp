// Shows the password prompt the way a join does and writes its outcome to
// the file named on the command line: "accepted <password>" or "cancelled".
// Run twice in one process with "twice" after the file name; with "box N"
// it shows one message box of style N instead and writes the button.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/enter_password.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc < 2) return 2;
    const int rounds = __argc > 2 && std::strcmp(__argv[2], "twice") == 0 ? 2 : 1;
    std::FILE* out = std::fopen(__argv[1], "wb");
    if (out == nullptr) return 3;
    WindowPrompter prompter;
    if (__argc > 3 && std::strcmp(__argv[2], "box") == 0) {
        const unsigned style = static_cast<unsigned>(std::strtoul(__argv[3], nullptr, 0));
        const Answer answer = prompter.Message("Box text\nsecond line", "Box caption", style);
        std::fprintf(out, "pressed %d\n", static_cast<int>(answer));
        return std::fclose(out) == 0 ? 0 : 4;
    }
    for (int i = 0; i < rounds; ++i) {
        SecretString password;
        if (prompter.AskPassword(password) != PasswordReply::Given) {
            std::fputs("cancelled\n", out);
        } else {
            std::fprintf(out, "accepted %s\n", password.c_str());
        }
    }
    return std::fclose(out) == 0 ? 0 : 4;
}
