// The terminal on POSIX: tty checks, a password read without echo, Ctrl+C.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/line_bytes.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<void (*)()> g_interruptHandler{nullptr};
// Set by the handler, so a Ctrl+C that lands between two reads is seen too.
std::atomic<bool> g_interrupted{false};

extern "C" void OnSigint(int) {
    g_interrupted.store(true);
    if (auto handler = g_interruptHandler.load()) handler();
}

// Waits for one byte of the terminal. A signal between the check of the
// flag and the read would leave a plain read() blocked, so the wait is a
// poll that wakes up now and then to look at the flag again.
// Returns 1 with a byte, 0 at the end of input, -1 when interrupted.
int ReadTerminalByte(char& c) {
    for (;;) {
        if (g_interrupted.load()) return -1;
        pollfd waiting{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&waiting, 1, 100);
        if (ready < 0 && errno != EINTR) return 0;
        if (ready <= 0) continue;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? 1 : 0;
    }
}

// The terminal's settings while the echo is off, for the handler below.
// Written before the handlers are installed and only read by them.
termios g_restoreSettings{};
int g_restoreFd = -1;

// The signals that end the program while it waits for the password (Ctrl+C
// has its own handler, which ends the wait).
constexpr int kEndingSignals[] = {SIGTERM, SIGQUIT, SIGHUP};

// Puts the echo back (tcsetattr is safe in a handler), then ends the
// program as the signal would have: the default action, raised again.
extern "C" void RestoreTerminalAndEnd(int signal) {
    ::tcsetattr(g_restoreFd, TCSANOW, &g_restoreSettings);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

// Puts the terminal's echo back however the read ends, also when one of
// the ending signals arrives during it.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd) {
        m_active = ::tcgetattr(fd, &m_saved) == 0;
        if (!m_active) return;
        g_restoreSettings = m_saved;
        g_restoreFd = fd;
        struct sigaction restore {};
        restore.sa_handler = &RestoreTerminalAndEnd;
        sigfillset(&restore.sa_mask);
        for (size_t i = 0; i < kSignalCount; ++i) {
            // A signal the program was started to ignore stays ignored.
            struct sigaction before {};
            m_handled[i] = ::sigaction(kEndingSignals[i], nullptr, &before) == 0 && before.sa_handler != SIG_IGN &&
                           ::sigaction(kEndingSignals[i], &restore, &m_before[i]) == 0;
        }
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter still moves to the next line
        m_active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (m_active) ::tcsetattr(m_fd, TCSANOW, &m_saved);
        for (size_t i = 0; i < kSignalCount; ++i)
            if (m_handled[i]) ::sigaction(kEndingSignals[i], &m_before[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return m_active; }

private:
    static constexpr size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
    int m_fd;
    termios m_saved{};
    bool m_active = false;
    bool m_handled[kSignalCount] = {};
    struct sigaction m_before[kSignalCount] = {};
};

}  // namespace

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int StderrColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool ReadPasswordFromTerminal(const std::string& prompt, const std::function<void(char)>& take) {
    if (!StdinIsTerminal()) return false;
    // Echo goes off before the prompt shows, so nothing typed after it is
    // ever shown; what was typed before it (and shown) is discarded.
    EchoOff echoOff(STDIN_FILENO);
    if (!echoOff.Active()) return false;
    ShowPrompt(prompt);
    // Byte by byte from the descriptor, so nothing of the secret stays in a
    // stdio buffer; a Ctrl+C ends the wait (see ReadTerminalByte).
    LineBytes line(take);
    for (;;) {
        char c = 0;
        int got = ReadTerminalByte(c);
        if (got < 0) {
            std::fputc('\n', stderr);
            return false;
        }
        if (got == 0) {  // end of input: what was typed before it counts
            std::fputc('\n', stderr);
            return line.Any();
        }
        if (!line.Put(c)) return true;
    }
}

void InstallInterruptHandler(void (*handler)()) {
    g_interruptHandler.store(handler);
    struct sigaction action {};
    action.sa_handler = &OnSigint;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked terminal read returns with EINTR. The handler
    // is reset after the first signal, so a second Ctrl+C ends the program.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform
