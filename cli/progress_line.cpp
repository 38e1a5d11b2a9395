#include "cli/progress_line.h"

#include <chrono>

#include "engine/messages.h"

namespace {

constexpr int kDefaultColumns = 80;
// Room for the longest status text a job writes, so that the bar keeps its
// width while the texts change: "Elapsed: 00:00:00  Remaining: 00:00:00
// 99999MB/99999MB  9999.9MB/s".
constexpr size_t kStatusRoom = 66;
constexpr size_t kPercentRoom = 9;  // "] 100%  " and the opening "["
constexpr size_t kMinBarCells = 5;
constexpr size_t kMaxBarCells = 30;
constexpr double kMiB = 1048576.0;
constexpr double kRateAfterSeconds = 0.5;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "12.3MB/s", megabytes of 1,048,576 bytes as in the status texts.
std::string RateText(double bytesPerSecond) {
    const auto tenths = static_cast<uint64_t>(bytesPerSecond / kMiB * 10 + 0.5);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "MB/s";
}

}  // namespace

std::string ExpandTabs(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\t') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\t') {
            out += "  ";
            ++i;
        } else {
            out += ' ';
        }
    }
    return out;
}

ProgressLine::ProgressLine(std::ostream& err, bool enabled, int columns, Clock clock)
    : m_err(err), m_enabled(enabled),
      m_width(static_cast<size_t>((columns > 1 ? columns : kDefaultColumns) - 1)),
      m_clock(clock ? std::move(clock) : Clock(SteadySeconds)) {
    size_t room = m_width > kPercentRoom + kStatusRoom ? m_width - kPercentRoom - kStatusRoom : 0;
    m_barCells = room < kMinBarCells ? kMinBarCells : room > kMaxBarCells ? kMaxBarCells : room;
}

void ProgressLine::SetRange(uint32_t upper) {
    m_upper = upper;
    m_start = m_clock();
    m_done = 0;
    m_haveBytes = false;
    Draw();
}

void ProgressLine::SetBytes(uint64_t done, uint64_t) {
    m_done = done;
    m_haveBytes = true;
}

void ProgressLine::SetPosition(uint32_t position) {
    m_position = position;
    Draw();
}

void ProgressLine::SetStatus(const std::string& text) {
    m_status = ExpandTabs(text);
    // Only a report of the bytes goes with a rate (not "Verifying..." after
    // it); taken with its text, which changes once a second, and not in the
    // first moments, when one buffer more or less would swing it.
    const double elapsed = m_clock() - m_start;
    if (m_haveBytes && m_done > 0 && elapsed >= kRateAfterSeconds && text != msg::kStatusComplete)
        m_status += "  " + RateText(static_cast<double>(m_done) / elapsed);
    m_haveBytes = false;
    Draw();
}

std::string ProgressLine::Render() const {
    uint64_t percent = 0;
    if (m_upper > 0) {
        uint64_t position = m_position < m_upper ? m_position : m_upper;
        percent = position * 100 / m_upper;
    } else if (m_status == msg::kStatusComplete) {
        percent = 100;  // an empty file is done at once
    }
    size_t filled = static_cast<size_t>(percent * m_barCells / 100);
    std::string line = "[" + std::string(filled, '#') + std::string(m_barCells - filled, '-') + "] ";
    std::string number = std::to_string(percent);
    line += std::string(3 - number.size(), ' ') + number + "%";
    if (!m_status.empty()) line += "  " + m_status;
    if (line.size() > m_width) line.resize(m_width);
    return line;
}

void ProgressLine::Draw() {
    if (!m_enabled) return;
    std::string line = Render();
    if (m_open && line == m_drawn) return;
    std::string text = "\r" + line;
    // Blank what a longer earlier line left behind.
    if (m_open && m_drawn.size() > line.size()) text += std::string(m_drawn.size() - line.size(), ' ');
    m_err << text << std::flush;
    m_drawn = line;
    m_open = true;
}

void ProgressLine::Break() {
    if (!m_open) return;
    m_err << "\n" << std::flush;
    m_open = false;
    m_drawn.clear();
}
