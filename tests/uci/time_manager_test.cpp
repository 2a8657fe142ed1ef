// The time manager of clock searches: planned and hard times, and when an iteration
// is worth starting.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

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
        // A large increment against the clock: the plan at most a fifth of the usable
        // clock, the hard maximum at most the plan and a quarter of the rest.
        {{"500 ms + 100 ms", 500, 100, 0, 0, 50}, {56, 112}},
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
    const TimePlan plan{1000, 5000};
    struct Case {
        const char* name;
        int64_t elapsed, predicted;
        bool start;
    };
    const Case cases[] = {
        {"early in the move, a short depth", 100, 60, true},
        {"a depth that ends by twice the plan", 300, 1700, true},
        {"a depth that ends past twice the plan", 300, 1701, false},
        {"late in the plan, a cheap depth", 950, 40, true},
        {"the plan spent", 1000, 1, false},
        {"an unknown length", 10, 0, true},
        {"a length of 64 bits", 10, std::numeric_limits<int64_t>::max(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(uci::startAnotherIteration(plan, c.elapsed, c.predicted), c.start) << c.name;
    // With a hard maximum close to the plan, a depth must fit it twice over.
    const TimePlan tight{1000, 1200};
    EXPECT_TRUE(uci::startAnotherIteration(tight, 100, 550));
    EXPECT_FALSE(uci::startAnotherIteration(tight, 100, 551));
    // Under a bullet clock the plan is tens of milliseconds, and still counts.
    const TimePlan bullet = planMoveTime(1000, 10, 0, 20, 50);
    ASSERT_LT(bullet.planned, 100);
    EXPECT_TRUE(uci::startAnotherIteration(bullet, 1, 1));
    EXPECT_FALSE(uci::startAnotherIteration(bullet, bullet.planned, 1));
    // A clock of 64 bits plans without overflowing (the sanitizers watch this).
    const TimePlan huge = planMoveTime(std::numeric_limits<int64_t>::max(), 0, 0, 0, 0);
    EXPECT_TRUE(uci::startAnotherIteration(huge, 1000, 100));
}

// With a large increment against the clock the plan is most of it: the hard maximum
// stays a fraction of the clock, and of the plan's room.
TEST(TimeManager, LargeIncrementKeepsTheHardMaximumShort) {
    const ClockCase cases[] = {
        {"500 ms + 100 ms", 500, 100, 0, 40, 0},
        {"1 s + 1 s", 1000, 1000, 0, 40, 50},
        {"2 s + 0.5 s", 2000, 500, 0, 10, 50},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TimePlan plan = planMoveTime(c.time, c.increment, c.movesToGo, c.gamePly, c.overhead);
        EXPECT_LE(plan.hard, c.time * 35 / 100);
        EXPECT_LE(plan.hard, plan.planned * 5);
        EXPECT_GE(plan.hard, plan.planned);
    }
}

// Every subtraction on the clock saturates: a clock far below zero plans nothing.
TEST(TimeManager, HugeNegativeClocks) {
    const int64_t least = std::numeric_limits<int64_t>::min();
    for (const int64_t overhead : {int64_t{0}, int64_t{50}, uci::maxMoveOverhead}) {
        const TimePlan plan = planMoveTime(least, 100, 0, 0, overhead);
        EXPECT_EQ(plan.planned, 0);
        EXPECT_EQ(plan.hard, 0);
    }
    EXPECT_EQ(planMoveTime(least, least, 5, 0, 50).hard, 0);
}

// The predictor on node counts of iterations shaped like this search's: a dear odd
// depth after a cheap even one, and the other way round.
TEST(TimeManager, PredictsFromTheStepOfTheSameParity) {
    struct Case {
        const char* name;
        std::vector<int64_t> nodes;  // own nodes of depths 1, 2, ...
        int64_t expected;
    };
    const Case cases[] = {
        {"nothing known", {}, 1},
        {"one depth: eight times", {100}, 800},
        {"two depths: eight times the last", {100, 300}, 2400},
        // Depth 4 grows as depth 2 did over depth 1.
        {"a dear step two depths back", {100, 1000, 3000}, 30001},
        {"a cheap step two depths back", {1000, 2000, 40000}, 80001},
        // Four steps known: the cheap last one of its parity (x2) is lifted towards the
        // one before it (x18): the mean of the two, x6.
        {"a cheap step after a dear one of its parity", {100, 1800, 5400, 10800, 21600}, 129601},
        // The dear step stays when it is the larger.
        {"a dear step after a cheap one", {100, 200, 600, 10800, 21600}, 388801},
        {"a step that shrank counts as none", {100, 50, 4000, 3000, 6000}, 6001},
        {"a step past 60 times is held there", {1000, 1, 1000, 1000}, 60001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uci::predictNextIteration(c.nodes.data(), static_cast<int>(c.nodes.size())), c.expected);
    }
    const int64_t huge[] = {1, std::numeric_limits<int64_t>::max() / 2, std::numeric_limits<int64_t>::max() / 2};
    EXPECT_EQ(uci::predictNextIteration(huge, 3), std::numeric_limits<int64_t>::max());
}

TEST(TimeManager, NodesToMilliseconds) {
    struct Case {
        int64_t nodes, searchNodes, searchMs, expected;
    };
    const Case cases[] = {
        {8'000'000, 4'000'000, 500, 1000},
        {1, 4'000'000, 500, 1},        // rounded up
        {2'000'000, 4'000'000, 0, 1},  // a search too fast for the clock: 1 ms
        {5, 0, 0, 0},                  // nothing searched yet
        {std::numeric_limits<int64_t>::max(), 1, 1000, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uci::millisecondsFor(c.nodes, c.searchNodes, c.searchMs), c.expected)
            << c.nodes << " " << c.searchNodes << " " << c.searchMs;
}

}  // namespace

namespace {

// The game search's depths grow steadily: the geometric mean of the last four steps
// (each held to 1..60), halfway towards x1.7.
TEST(TimeManager, PredictsTheGameSearchFromItsLastSteps) {
    struct Case {
        const char* name;
        std::vector<int64_t> nodes;
        int64_t expected;
    };
    const Case cases[] = {
        {"nothing known", {}, 1},
        {"one depth: eight times", {100}, 800},
        {"two depths: eight times the last", {100, 300}, 2400},
        // Two steps of x4: sqrt(4 * 1.7) = x2.608.
        {"steady steps", {100, 400, 1600}, 4173},
        // Steps x2 and x8: their mean x4, then sqrt(4 * 1.7).
        {"two steps", {100, 200, 1600}, 4173},
        // Four steps of x2 and an older x50 that no longer counts: sqrt(2 * 1.7).
        {"only the last four steps", {10, 500, 1000, 2000, 4000, 8000}, 14752},
        // A depth cheaper than the one before counts as no growth (x1), not as a shrink.
        {"a shrinking step", {1000, 500, 500}, 652},
        // Steps past x60 are held there: sqrt(60 * 1.7).
        {"a huge step", {1, 1000, 1000000}, 10099505},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uci::predictNextIteration(c.nodes.data(), static_cast<int>(c.nodes.size()), uci::Growth::GameSearch),
                  c.expected);
    }
    const int64_t huge[] = {1, std::numeric_limits<int64_t>::max() / 2, std::numeric_limits<int64_t>::max() / 2};
    EXPECT_EQ(uci::predictNextIteration(huge, 3, uci::Growth::GameSearch), std::numeric_limits<int64_t>::max());
    // The engine's own search keeps its parity rule.
    const int64_t uneven[] = {100, 1000, 3000};
    EXPECT_EQ(uci::predictNextIteration(uneven, 3, uci::Growth::OwnSearch), 30001);
}

// What the completed depths say scales the plan: a new best move, a falling score
// and a best move that took few of the nodes ask for more; a settled one for less.
TEST(TimeManager, TrendScalesThePlan) {
    struct Depth {
        bool sameBest;
        int score, permille;
    };
    struct Case {
        const char* name;
        std::vector<Depth> depths;
        int64_t expected;  // permille of the plan
    };
    const Case cases[] = {
        {"nothing searched", {}, 1000},
        // Stability alone (no share known): 1350 less 120 a depth the move stood, down to 750.
        {"a first depth", {{false, 20, -1}}, 1350},
        {"the same move twice", {{false, 20, -1}, {true, 20, -1}}, 1230},
        {"settled for six depths",
         {{false, 20, -1},
          {true, 20, -1},
          {true, 20, -1},
          {true, 20, -1},
          {true, 20, -1},
          {true, 20, -1},
          {true, 20, -1}},
         750},
        {"a new best move after settling", {{false, 20, -1}, {true, 20, -1}, {true, 20, -1}, {false, 20, -1}}, 1350},
        // A fall of 25 cp below the mean of the two depths before: 1000 + 6 per cp.
        {"a falling score", {{false, 40, -1}, {true, 40, -1}, {true, 15, -1}}, 1110 * 1150 / 1000},
        {"a fall held at 1.5", {{false, 300, -1}, {true, 300, -1}, {true, -300, -1}}, 1110 * 1500 / 1000},
        {"a rising score", {{false, 0, -1}, {true, 0, -1}, {true, 100, -1}}, 1110 * 850 / 1000},
        // Mates are held at 1000 cp: a mate found is no fall.
        {"a mate found", {{false, 0, -1}, {true, 0, -1}, {true, 31990, -1}}, 1110 * 850 / 1000},
        // The share: 1600 less the share, within 700..1300.
        {"the best move took nine tenths", {{false, 20, 900}}, 1350 * 700 / 1000},
        {"the best move took half", {{false, 20, 500}}, 1350 * 1100 / 1000},
        {"the best move took a tenth", {{false, 20, 100}}, 1350 * 1300 / 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uci::SearchTrend trend;
        for (const Depth& d : c.depths) trend.completed(d.sameBest, d.score, d.permille);
        EXPECT_EQ(trend.planPermille(), c.expected);
    }
    uci::SearchTrend trend;
    trend.completed(false, 0, 100);
    trend.reset();
    EXPECT_EQ(trend.planPermille(), 1000);
}

// The trend scales the plan the iterations are weighed against, never the hard maximum.
TEST(TimeManager, ScaledPlanForIterations) {
    const TimePlan plan{1000, 5000};
    // Twice the plan halved: a depth must end by 1000 ms.
    EXPECT_TRUE(uci::startAnotherIteration(plan, 100, 900, 500));
    EXPECT_FALSE(uci::startAnotherIteration(plan, 100, 901, 500));
    EXPECT_FALSE(uci::startAnotherIteration(plan, 500, 1, 500));
    // One and a half times the plan: past the plan itself, not past 1500 ms.
    EXPECT_TRUE(uci::startAnotherIteration(plan, 1400, 100, 1500));
    EXPECT_FALSE(uci::startAnotherIteration(plan, 1500, 1, 1500));
    // However large the scale, twice the predicted depth must fit the hard maximum.
    EXPECT_FALSE(uci::startAnotherIteration(plan, 4000, 501, 100000));
    EXPECT_TRUE(uci::startAnotherIteration(plan, 4000, 500, 100000));
    // A plan of 64 bits scales without overflowing.
    const TimePlan huge{std::numeric_limits<int64_t>::max() / 2, std::numeric_limits<int64_t>::max()};
    EXPECT_TRUE(uci::startAnotherIteration(huge, 1000, 100, 3000));
}

}  // namespace
