#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/messages.h"
#include "engine/progress.h"
#include "tests/support/fake_views.h"

namespace {

constexpr uint64_t kMiB = 1048576;

TEST(PrepareProgress, ScalesTheBarToFitItsLimit) {
    struct Case {
        uint64_t total;
        int32_t scale;
        uint32_t upper;
    } cases[] = {
        {0, 1, 0},
        {2147483645ull, 1, 2147483645u},
        {2147483646ull, 2, 1073741823u},
        {5368709120ull, 4, 1342177280u},
    };
    for (const Case& c : cases) {
        FakeProgress view;
        view.position = 77;
        ProgressState state;
        state.progressScale = 64;  // left over from an earlier job
        PrepareProgress(view, state, c.total);
        EXPECT_EQ(state.progressScale, c.scale) << c.total;
        EXPECT_EQ(view.upper, c.upper) << c.total;
        EXPECT_EQ(view.position, 0u);
        EXPECT_EQ(state.lastSecondShown, 1);
    }
}

TEST(PrepareProgress, TheLargestTotalStillGivesAValidRange) {
    FakeProgress view;
    ProgressState state;
    PrepareProgress(view, state, UINT64_MAX);
    EXPECT_GT(state.progressScale, 0);
    ReportProgressAt(view, state, UINT64_MAX - 1, UINT64_MAX, state.startTime + 5);
    EXPECT_LE(view.position, view.upper);
}

TEST(FormatProgressText, ShowsElapsedRemainingAndMegabytes) {
    EXPECT_EQ(FormatProgressText(90, 120 * kMiB, 350 * kMiB),
              "Elapsed: 00:01:30\t\tRemaining: 00:02:52\t\t120MB/350MB");
    // Nothing done yet: no estimate.
    EXPECT_EQ(FormatProgressText(0, 0, 350 * kMiB), "Elapsed: 00:00:00\t\tRemaining: 00:00:00\t\t0MB/350MB");
    // More than 99 hours widen the hours field.
    EXPECT_EQ(FormatProgressText(360000 + 61, kMiB, 2 * kMiB),
              "Elapsed: 100:01:01\t\tRemaining: 100:01:01\t\t1MB/2MB");
    // Megabytes round down; an estimate below the elapsed time gives 0.
    EXPECT_EQ(FormatProgressText(10, 3 * kMiB - 1, 2 * kMiB), "Elapsed: 00:00:10\t\tRemaining: 00:00:00\t\t2MB/2MB");
}

class ReportProgressTest : public ::testing::Test {
protected:
    FakeProgress view;
    ProgressState state;
    const uint64_t total = 350 * kMiB;
    const int64_t start = 1000000;

    void SetUp() override {
        PrepareProgress(view, state, total);
        state.startTime = start;
        view.statuses.clear();
    }
    void At(int64_t elapsed, uint64_t done) { ReportProgressAt(view, state, done, total, start + elapsed); }
};

TEST_F(ReportProgressTest, WritesTheTextAtMostOncePerSecond) {
    At(0, 1 * kMiB);  // elapsed 0 differs from the starting 1: shown
    At(0, 2 * kMiB);
    At(0, 3 * kMiB);
    ASSERT_EQ(view.statuses.size(), 1u);
    EXPECT_EQ(view.statuses[0], FormatProgressText(0, 1 * kMiB, total));
    At(1, 4 * kMiB);
    At(1, 5 * kMiB);
    ASSERT_EQ(view.statuses.size(), 2u);
    EXPECT_EQ(view.statuses[1], FormatProgressText(1, 4 * kMiB, total));
    At(90, 120 * kMiB);
    EXPECT_EQ(view.status, "Elapsed: 00:01:30\t\tRemaining: 00:02:52\t\t120MB/350MB");
    // The bar moved with every report.
    EXPECT_EQ(view.positions.size(), 1u + 6u);
    EXPECT_EQ(view.position, static_cast<uint32_t>(120 * kMiB));
}

TEST_F(ReportProgressTest, TheFirstReportInSecondOneShowsNothingNew) {
    At(1, kMiB);
    EXPECT_TRUE(view.statuses.empty());
    EXPECT_EQ(view.position, static_cast<uint32_t>(kMiB));
    At(2, 2 * kMiB);
    EXPECT_EQ(view.statuses.size(), 1u);
}

TEST_F(ReportProgressTest, DoneEqualToTotalShowsCompleteAtOnce) {
    At(0, kMiB);
    At(0, total);
    EXPECT_EQ(view.status, msg::kStatusComplete);
    EXPECT_EQ(view.position, view.upper);
}

TEST(ReportProgress, AnEmptyTotalIsCompleteAtTheFirstReport) {
    FakeProgress view;
    ProgressState state;
    PrepareProgress(view, state, 0);
    ReportProgress(view, state, 0, 0);
    EXPECT_EQ(view.upper, 0u);
    EXPECT_EQ(view.status, msg::kStatusComplete);
}

TEST(ReportProgress, PositionsFollowTheScale) {
    FakeProgress view;
    ProgressState state;
    const uint64_t total = 5368709120ull;
    PrepareProgress(view, state, total);
    ReportProgressAt(view, state, 4294967296ull, total, state.startTime);
    EXPECT_EQ(view.position, 1073741824u);
    EXPECT_EQ(view.status, FormatProgressText(0, 4294967296ull, total));
}

TEST(ReportProgress, TwoJobsKeepTheirOwnScale) {
    FakeProgress splitView, joinView;
    ProgressState split, join;
    PrepareProgress(splitView, split, 5368709120ull);
    PrepareProgress(joinView, join, 1000);
    ReportProgressAt(splitView, split, 4000000000ull, 5368709120ull, split.startTime);
    EXPECT_EQ(splitView.position, 1000000000u);
    EXPECT_EQ(split.progressScale, 4);
    EXPECT_EQ(join.progressScale, 1);
}

}  // namespace
