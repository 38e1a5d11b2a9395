#include "cli/console.h"

#include <cstdio>
#include <iostream>

#include "platform/platform.h"

namespace {

bool ReadAnswerLine(std::string& line) {
    line.clear();
    char buffer[256];
    while (line.empty() || line.back() != '\n') {
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            std::clearerr(stdin);  // a Ctrl+C must not end every later read too
            if (line.empty()) return false;
            break;
        }
        line += buffer;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

bool ReadSecretLine(const std::string& prompt, SecretString& secret) {
    secret.Wipe();
    if (platform::ReadPasswordFromTerminal(prompt, [&secret](char c) { secret.Append(c); })) return true;
    secret.Wipe();
    return false;
}

}  // namespace

Console SystemConsole() {
    bool stderrIsTerminal = platform::StderrIsTerminal();
    return Console{std::cout,
                   std::cerr,
                   platform::StdinIsTerminal(),
                   stderrIsTerminal,
                   stderrIsTerminal ? platform::StderrColumns() : 0,
                   ReadAnswerLine,
                   ReadSecretLine};
}
