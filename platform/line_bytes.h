// The password prompt, and the bytes of one typed or stored line passed on
// without its line end (LF or CR LF): a CR is held back until the next byte
// shows that it does not end the line. Nothing of the line is kept here.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// The password prompt on standard error, the cursor left behind it.
inline void ShowPrompt(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fputc(' ', stderr);
    std::fflush(stderr);
}

class LineBytes {
public:
    explicit LineBytes(const std::function<void(char)>& take) : m_take(take) {}

    // False at the line feed, which ends the line.
    bool Put(char c) {
        if (c == '\n') return false;
        m_any = true;
        if (m_carriageReturn) m_take('\r');
        m_carriageReturn = c == '\r';
        if (!m_carriageReturn) m_take(c);
        return true;
    }
    // Whether the line had any byte before its end.
    bool Any() const { return m_any; }

private:
    const std::function<void(char)>& m_take;
    bool m_carriageReturn = false;
    bool m_any = false;
};

}  // namespace platform
