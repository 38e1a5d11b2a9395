// The job's progress on the terminal: one line on standard error that
// rewrites itself (carriage return, no newline until something else is
// printed or the job ends). Nothing at all when stderr is not a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "engine/ui.h"

class ProgressLine : public IProgressView {
public:
    // Seconds on a steady clock; tests give their own.
    using Clock = std::function<double()>;
    ProgressLine(std::ostream& err, bool enabled, int columns, Clock clock = {});

    // A new job's bar: its clock for the rate starts here.
    void SetRange(uint32_t upper) override;
    void SetPosition(uint32_t position) override;
    // A job's status text, with the rate so far behind it once bytes have
    // been reported.
    void SetStatus(const std::string& text) override;
    void SetBytes(uint64_t done, uint64_t total) override;

    // Ends a line being shown, so that other output starts on its own line.
    void Break();
    // The line as it would be drawn now.
    std::string Render() const;

private:
    void Draw();

    std::ostream& m_err;
    bool m_enabled;
    size_t m_width;  // longest line that does not wrap
    size_t m_barCells;
    uint32_t m_upper = 0;
    uint32_t m_position = 0;
    std::string m_status;
    Clock m_clock;
    double m_start = 0;
    uint64_t m_done = 0;
    bool m_haveBytes = false;  // since the last status text
    std::string m_drawn;  // what the open line shows
    bool m_open = false;
};

// The status texts separate their parts with tab pairs; spaces read better
// on one line.
std::string ExpandTabs(const std::string& text);
