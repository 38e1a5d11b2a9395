// Started by a self-joining set's autorun command: writes the command line
// it got to args.txt beside itself, so a test can see what was run.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char own[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, own, MAX_PATH);
    std::string path(own, length);
    path = path.substr(0, path.find_last_of('\\') + 1) + "args.txt";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    std::fputs(::GetCommandLineA(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
