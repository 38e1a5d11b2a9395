#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/messages.h"
#include "engine/progress.h"

namespace {

size_t Count(const std::string& text, char c) {
    size_t n = 0;
    for (char x : text) n += x == c;
    return n;
}

TEST(ProgressLine, SilentWhenStderrIsNoTerminal) {
    std::ostringstream err;
    ProgressLine line(err, false, 80);
    line.SetRange(100);
    line.SetPosition(50);
    line.SetStatus(msg::kStatusComplete);
    line.Break();
    EXPECT_EQ(err.str(), "");
}

TEST(ProgressLine, RewritesOneLineAndEndsItOnce) {
    std::ostringstream err;
    ProgressLine line(err, true, 120);
    line.SetRange(200);
    line.SetPosition(100);
    line.SetStatus(FormatProgressText(90, 120ull << 20, 350ull << 20));
    line.SetPosition(100);  // nothing new to show
    line.SetPosition(200);
    line.SetStatus(msg::kStatusComplete);
    line.Break();
    line.Break();
    std::string shown = err.str();
    EXPECT_EQ(Count(shown, '\n'), 1u);
    EXPECT_EQ(shown.back(), '\n');
    EXPECT_EQ(Count(shown, '\t'), 0u);
    EXPECT_EQ(Count(shown, '\r'), 5u);  // range, 50 %, status, 100 %, "Complete"
    EXPECT_NE(shown.find("[###############---------------]  50%  Elapsed: 00:01:30  Remaining: 00:02:52  120MB/350MB"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("[##############################] 100%  Complete"), std::string::npos) << shown;
}

TEST(ProgressLine, FitsEightyColumns) {
    std::ostringstream err;
    ProgressLine line(err, true, 80);
    line.SetRange(100);
    line.SetStatus(FormatProgressText(359999, 99999ull << 20, 99999ull << 20 | 1));
    EXPECT_EQ(line.Render(), "[-----]   0%  Elapsed: 99:59:59  Remaining: 00:00:00  99999MB/99999MB");
    EXPECT_LE(line.Render().size(), 79u);  // never into the last column: no wrap
}

TEST(ProgressLine, ShorterTextBlanksTheRestAndLongTextIsCut) {
    std::ostringstream err;
    ProgressLine line(err, true, 50);
    line.SetRange(10);
    line.SetStatus(FormatProgressText(3, 1 << 20, 10 << 20));
    EXPECT_EQ(line.Render().size(), 49u);
    line.SetStatus(msg::kStatusVerifying);
    std::string shown = err.str();
    std::string last = shown.substr(shown.rfind('\r') + 1);
    EXPECT_EQ(last.size(), 49u);  // the old, longer line is blanked out
    EXPECT_EQ(last.find("Verifying..."), 14u);
    EXPECT_EQ(last.substr(last.find("...") + 3).find_first_not_of(' '), std::string::npos);
}

TEST(ProgressLine, EmptyJobCompletesAtOnce) {
    std::ostringstream err;
    ProgressLine line(err, true, 80);
    line.SetRange(0);
    EXPECT_NE(line.Render().find("  0%"), std::string::npos);
    line.SetStatus(msg::kStatusComplete);
    EXPECT_NE(line.Render().find("100%  Complete"), std::string::npos);
}

// The rate, from the bytes the engine reports and the line's own clock.
struct RateCase {
    const char* name;
    double seconds;      // on the line's clock since the bar was set
    uint64_t done;       // bytes reported before the text, 0: none
    const char* status;  // null: the engine's progress text
    const char* tail;    // how the line ends
};

class ProgressLineRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(ProgressLineRate, EndsTheStatusText) {
    const RateCase& c = GetParam();
    double now = 100;
    std::ostringstream err;
    ProgressLine line(err, true, 80, [&] { return now; });
    line.SetRange(1024);
    now += c.seconds;
    if (c.done != 0) line.SetBytes(c.done, 1024ull << 20);
    line.SetStatus(c.status ? std::string(c.status)
                            : FormatProgressText(static_cast<int64_t>(c.seconds), c.done, 1024ull << 20));
    const std::string shown = line.Render();
    ASSERT_GE(shown.size(), std::string(c.tail).size()) << shown;
    EXPECT_EQ(shown.substr(shown.size() - std::string(c.tail).size()), c.tail) << shown;
    EXPECT_LE(shown.size(), 79u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineRate,
    ::testing::Values(RateCase{"Shown", 2, 300ull << 20, nullptr, "300MB/1024MB  150.0MB/s"},
                      RateCase{"Rounded", 10, uint64_t{32925286}, nullptr, "31MB/1024MB  3.1MB/s"},
                      RateCase{"NotInTheFirstMoments", 0.25, 300ull << 20, nullptr, "300MB/1024MB"},
                      RateCase{"NotWithoutBytes", 2, 0, nullptr, "0MB/1024MB"},
                      RateCase{"NotForOtherTexts", 2, 0, "Verifying...", "0%  Verifying..."},
                      RateCase{"NotWhenComplete", 2, 1024ull << 20, msg::kStatusComplete, "Complete"},
                      RateCase{"SlowLongJobFitsEighty", 35999, 1023ull << 20, nullptr,
                               "Elapsed: 09:59:59  Remaining: 00:00:35  1023MB/1024MB  0.0MB/s"}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// The engine's report tells the bytes before the text, and the text that
// follows a report of none (a status of its own) goes without a rate.
TEST(ProgressLine, RateFollowsTheEnginesReports) {
    double now = 0;
    std::ostringstream err;
    ProgressLine line(err, true, 100, [&] { return now; });
    ProgressState state;
    PrepareProgress(line, state, 400ull << 20);
    now = 4;
    ReportProgressAt(line, state, 200ull << 20, 400ull << 20, state.startTime + 4);
    EXPECT_NE(line.Render().find("Elapsed: 00:00:04  Remaining: 00:00:04  200MB/400MB  50.0MB/s"), std::string::npos)
        << line.Render();
    line.SetStatus(msg::kStatusVerifying);
    EXPECT_EQ(line.Render().find("MB/s"), std::string::npos) << line.Render();
}

TEST(ExpandTabs, PairsAndSingles) {
    EXPECT_EQ(ExpandTabs("a\t\tb\tc"), "a  b c");
    EXPECT_EQ(ExpandTabs("\t"), " ");
    EXPECT_EQ(ExpandTabs("Initializing..."), "Initializing...");
}

}  // namespace
