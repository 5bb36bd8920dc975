/*
 * Drives ProgressPacer with a hand-set clock, so each test decides exactly when time passes and
 * checks which step counts due() reports as worth showing.
 */
#include <gtest/gtest.h>

#include "platform/ProgressPacer.h"

namespace {

// The lambda captures this, so the clock must outlive any pacer given fn(); time moves only when a
// test adds to ms.
struct ManualClock {
    qint64 ms = 1000;
    platform::ProgressPacer::MillisecondClock fn() {
        return [this] { return ms; };
    }
};

TEST(ProgressPacer, ShowsTheFirstStepAndTheEnd) {
    ManualClock clock;
    platform::ProgressPacer pacer(10, clock.fn());
    EXPECT_TRUE(pacer.due(1));
    EXPECT_FALSE(pacer.due(2));  // no time has passed
    EXPECT_TRUE(pacer.due(10));
    EXPECT_FALSE(pacer.due(10));  // the end is shown once
}

TEST(ProgressPacer, NeedsBothOnePercentAndFiftyMilliseconds) {
    ManualClock clock;
    platform::ProgressPacer pacer(100000, clock.fn());
    ASSERT_TRUE(pacer.due(0));
    clock.ms += 1000;
    EXPECT_FALSE(pacer.due(999)) << "under 1 % of the work";
    // 1000 of 100000 is exactly 1 %, and a full second has passed since step 0.
    EXPECT_TRUE(pacer.due(1000));
    clock.ms += 49;
    EXPECT_FALSE(pacer.due(50000)) << "under 50 ms since the last one shown";
    clock.ms += 1;
    EXPECT_TRUE(pacer.due(50000));
}

TEST(ProgressPacer, AMillionStepsInstantlyShowOnlyTheEnds) {
    ManualClock clock;
    platform::ProgressPacer pacer(1000000, clock.fn());
    int shown = 0;
    // Time never moves here, so only step 1 and step 1000000 qualify.
    for (qint64 done = 1; done <= 1000000; ++done) shown += pacer.due(done) ? 1 : 0;
    EXPECT_EQ(shown, 2);
}

TEST(ProgressPacer, RestartShowsTheNextStepAgain) {
    ManualClock clock;
    platform::ProgressPacer pacer(5, clock.fn());
    ASSERT_TRUE(pacer.due(5));
    pacer.restart(200);
    EXPECT_EQ(pacer.total(), 200);
    EXPECT_TRUE(pacer.due(1));
}

}  // namespace
