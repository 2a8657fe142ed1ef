// The time manager of clock searches: planned and hard times, and when an iteration
// is worth starting.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "uci/timeManager.h"

namespace {

using uci::planMoveTime;
using uci::TimePlan;

struct ClockCase {
    const char* name;
    int64_t time, increment, movesToGo;
    int gamePly;
    int64_t overhead;
};

// Whatever the clock: planned <= hard, and the hard maximum leaves the lag and a
// reserve on the clock; before a control at least a tenth of it stays.
TEST(TimeManager, NeverTheWholeClock) {
    const int64_t huge = std::numeric_limits<int64_t>::max();
    const ClockCase cases[] = {
        {"10 s + 0.1 s, first move", 10000, 100, 0, 0, 50},
        {"1 s + 0.01 s, late", 1000, 10, 0, 150, 50},
        {"a clock shorter than the increment", 150, 1000, 0, 40, 50},
        {"40 moves in 10 s", 10000, 0, 40, 0, 50},
        {"the last move before the control", 4000, 0, 1, 78, 50},
        {"two moves before the control", 4000, 0, 2, 76, 50},
        {"a big lag", 3000, 0, 0, 20, 2500},
        {"a clock of 64 bits", huge, huge, 0, 0, 0},
        {"movestogo past any game", 60000, 0, 100000, 0, 0},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TimePlan plan = planMoveTime(c.time, c.increment, c.movesToGo, c.gamePly, c.overhead);
        EXPECT_GE(plan.planned, 0);
        EXPECT_LE(plan.planned, plan.hard);
        EXPECT_LT(plan.hard, c.time - c.overhead);
        if (c.movesToGo == 1 || c.movesToGo == 2) {
            EXPECT_GE(c.time - plan.hard, c.time / 10);
        }
    }
}

TEST(TimeManager, Figures) {
    struct Case {
        ClockCase clock;
        TimePlan expected;
    };
    const Case cases[] = {
        // 9950 after the lag, a reserve of 150 + 9950/25, a fortieth of the rest and
        // three quarters of the increment; at most five planned times.
        {{"10 s + 0.1 s", 10000, 100, 0, 0, 50}, {310, 1550}},
        // Later in the game the clock is shared over fewer moves.
        {{"10 s + 0.1 s at ply 160", 10000, 100, 0, 160, 50}, {451, 2255}},
        {{"40 moves in 10 s", 10000, 0, 40, 0, 50}, {235, 458}},
        // With few moves to go one move may not take the period: at most two shares.
        {{"10 moves in 30 s", 30000, 0, 10, 0, 50}, {2860, 5200}},
        // Before the control a tenth of the clock is kept, and the rest may go.
        {{"the last move before the control", 4000, 0, 1, 78, 50}, {3550, 3550}},
        // Nothing left after the lag: depth 1 alone.
        {{"an empty clock", 0, 0, 0, 0, 50}, {0, 0}},
        {{"less than the lag", 40, 100, 0, 0, 50}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock.name);
        const TimePlan plan =
            planMoveTime(c.clock.time, c.clock.increment, c.clock.movesToGo, c.clock.gamePly, c.clock.overhead);
        EXPECT_EQ(plan.planned, c.expected.planned);
        EXPECT_EQ(plan.hard, c.expected.hard);
    }
}

// The reserve grows with the clock: a longer clock keeps more back.
TEST(TimeManager, ReserveGrowsWithTheClock) {
    int64_t lastKept = 0;
    for (int64_t time : {500, 2000, 10000, 60000, 600000}) {
        const int64_t kept = time - planMoveTime(time, 0, 0, 0, 0).hard;
        EXPECT_GT(kept, lastKept) << time;
        lastKept = kept;
    }
}

TEST(TimeManager, Iterations) {
    const TimePlan plan{1000, 2000};
    struct Case {
        const char* name;
        int64_t elapsed, last, before;
        bool start;
    };
    const Case cases[] = {
        {"early in the move", 100, 60, 20, true},
        {"past most of the plan", 600, 300, 100, false},
        {"an iteration that would pass the hard maximum", 500, 400, 100, false},
        {"a slow growth predicts a short next iteration", 500, 150, 140, true},
        {"unknown durations grow threefold", 400, 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uci::startAnotherIteration(plan, c.elapsed, c.last, c.before), c.start) << c.name;
    // Under a bullet clock the plan is tens of milliseconds, and its share still counts.
    const TimePlan bullet = planMoveTime(1000, 10, 0, 20, 50);
    ASSERT_LT(bullet.planned, 100);
    EXPECT_TRUE(uci::startAnotherIteration(bullet, 1, 1, 0));
    EXPECT_FALSE(uci::startAnotherIteration(bullet, bullet.planned * 6 / 10 + 1, 1, 0));
    // A clock of 64 bits plans without overflowing (the sanitizers watch this).
    const TimePlan huge = planMoveTime(std::numeric_limits<int64_t>::max(), 0, 0, 0, 0);
    EXPECT_TRUE(uci::startAnotherIteration(huge, 1000, 100, 50));
}

}  // namespace
