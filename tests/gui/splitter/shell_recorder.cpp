// Stands in for the browser and the mail program: appends the command line
// it was started with to the file named by its first argument.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc < 2) return 2;
    std::FILE* log = std::fopen(__argv[1], "ab");
    if (log == nullptr) return 1;
    std::string line;
    for (int i = 2; i < __argc; ++i) line += (i > 2 ? " " : "") + std::string(__argv[i]);
    line += "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), log) == line.size();
    return std::fclose(log) == 0 && written ? 0 : 1;
}
