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
    EXPECT_EQ(line.Render(), "[---------------]   0%  Elapsed: 99:59:59  Remaining: 00:00:00  99999MB/99999MB");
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
    EXPECT_EQ(last.find("Verifying..."), 19u);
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

TEST(ExpandTabs, PairsAndSingles) {
    EXPECT_EQ(ExpandTabs("a\t\tb\tc"), "a  b c");
    EXPECT_EQ(ExpandTabs("\t"), " ");
    EXPECT_EQ(ExpandTabs("Initializing..."), "Initializing...");
}

}  // namespace
