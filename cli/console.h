// The streams and the terminal a run of `kelmora` talks to; tests put
// string streams and scripted answers in their place.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "common/secret_string.h"

struct Console {
    std::ostream& out;
    std::ostream& err;
    bool stdinIsTerminal = false;
    bool stderrIsTerminal = false;
    int columns = 0;  // of the terminal on stderr; 0 when unknown
    // One answer line; false at end of input or on Ctrl+C.
    std::function<bool(std::string&)> readLine;
    // A password typed without echo, after `prompt`; false as above.
    std::function<bool(const std::string& prompt, SecretString&)> readSecret;
};

// The process's own standard streams and terminal.
Console SystemConsole();
