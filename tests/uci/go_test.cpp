// The clock arithmetic of "go": reading the values, the budget, its cap and the stop time.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/parsers.h"
#include "uci/go.h"

namespace {

constexpr int64_t maxI64 = std::numeric_limits<int64_t>::max();
constexpr int64_t minI64 = std::numeric_limits<int64_t>::min();

// An expected 0 stands both for a real zero and for a refused text: parseTime returns a plain
// number, so its caller cannot tell the two apart.
struct ParseTimeCase {
    std::string text;
    int64_t expected;
};

// The whole text must be one optional sign and then decimal digits, with a value that fits
// int64_t. Anything else gives 0 rather than the part that could be read, so "12abc" is 0 and not
// 12, and one past the top of the range is 0 and not maxI64. Leading zeros do not mean octal.
TEST(UciParseTime, Table) {
    const ParseTimeCase cases[] = {
        {"0", 0},
        {"600", 600},
        {"+600", 600},
        {"-100", -100},
        {"007", 7},
        {"-0", 0},
        {"9223372036854775807", maxI64},
        {"-9223372036854775808", minI64},
        {"+9223372036854775807", maxI64},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"99999999999999999999999", 0},
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"+-5", 0},
        {"-+5", 0},
        {"--5", 0},
        {"++5", 0},
        {"12abc", 0},
        {"abc", 0},
        {"btime", 0},
        {" 12", 0},
        {"12 ", 0},
        {"1.5", 0},
        {"1e3", 0},
        {"0x10", 0},
        {"\xd9\xa1\xd9\xa2", 0},  // Arabic-Indic digits one, two
    };
    for (const auto& c : cases) EXPECT_EQ(uci::parseTime(c.text), c.expected) << '"' << c.text << '"';
}

struct BudgetCase {
    const char* name;
    uci::GoClock clock;  // wtime, btime, winc, binc
    board::Color toMove;
    // Integer division truncates toward zero: 239 gives 3, 59 gives 0 and -100 gives -1.
    int64_t specified;  // increment + time / 60
    // The smaller of specified and the cap, which is the clock less 150 but not below 0. With 300
    // left and an increment of 5000, specified is 5000 + 5 = 5005 and the cap 150, so the budget
    // is 150. A negative specified value is already under a cap of 0 and stays negative.
    int64_t budget;     // after the cap
};

// Several rows give the two colours different clocks, so that reading the wrong side shows: in the
// last one Black gets 400 - 150 = 250, where White's 600 would allow 450.
TEST(UciBudget, Table) {
    const BudgetCase cases[] = {
        {"white uses its own values", {600, 600, 100, 100}, board::White, 110, 110},
        {"black uses its own values", {600, 600, 100, 100}, board::Black, 110, 110},
        {"black below a sixtieth", {0, 59, 0, 0}, board::Black, 0, 0},
        {"white with no time of its own", {0, 600, 0, 0}, board::White, 0, 0},
        {"negative clock truncates toward zero", {-100, 600, 0, 0}, board::White, -1, -1},
        {"negative black clock", {600, -100, 0, 0}, board::Black, -1, -1},
        {"small negative clock gives zero", {-59, 600, 0, 0}, board::White, 0, 0},
        {"truncation of a positive clock", {239, 600, 0, 0}, board::White, 3, 3},
        {"other colour plays no part", {600, 1, 0, 5000}, board::White, 10, 10},
        {"other colour plays no part for black", {100, 6000, 5000, 0}, board::Black, 100, 100},
        {"large increment, little time: capped", {300, 100, 5000, 0}, board::White, 5005, 150},
        {"large increment, a clock inside the reserve", {100, 100, 5000, 0}, board::White, 5001, 0},
        {"cap keeps the reserve of a small clock", {160, 100, 5000, 0}, board::White, 5002, 10},
        {"a clock at the reserve gives nothing", {150, 100, 5000, 0}, board::White, 5002, 0},
        {"cap on a one-millisecond clock", {1, 100, 100, 0}, board::White, 100, 0},
        {"increment with an empty clock", {0, 600, 100, 0}, board::White, 100, 0},
        {"increment with a negative clock", {-100, 600, 100, 0}, board::White, 99, 0},
        {"just over the cap", {3000, 600, 2850, 0}, board::White, 2900, 2850},
        {"exactly at the cap stands", {3000, 600, 2800, 0}, board::White, 2850, 2850},
        {"under the cap stands", {60000, 600, 0, 0}, board::White, 1000, 1000},
        {"sum saturates high", {maxI64, 600, maxI64, 0}, board::White, maxI64, maxI64 - 150},
        {"sum saturates low", {-600, 600, minI64, 0}, board::White, minI64, minI64},
        {"black cap", {600, 400, 0, 5000}, board::Black, 5006, 250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uci::specifiedBudget(c.clock, c.toMove), c.specified) << c.name;
        EXPECT_EQ(uci::timeBudget(c.clock, c.toMove), c.budget) << c.name;
    }
}

// The lowest row is there because taking 150 from minI64 would overflow; the cap must come out as
// 0.
TEST(UciBudget, CapTable) {
    const std::pair<int64_t, int64_t> cases[] = {
        {minI64, 0}, {-5, 0},   {0, 0},     {1, 0},      {150, 0},
        {151, 1},    {199, 49}, {300, 150}, {1000, 850}, {maxI64, maxI64 - 150},
    };
    for (auto [time, cap] : cases) EXPECT_EQ(uci::budgetCap(time), cap) << "time " << time;
}

// The grid holds only positive clocks: with -100 left and an increment of 100 the budget is 0,
// which is more than the clock.
TEST(UciBudget, NeverExceedsAPositiveClockAndSpecifiedStandsUnderTheCap) {
    for (int64_t time : {1, 2, 30, 99, 100, 149, 150, 151, 300, 1000, 60000}) {
        for (int64_t inc : {0, 1, 10, 50, 100, 1000, 5000, 100000}) {
            // Black has 1 and no increment, so a budget taken from the wrong side would be 0 and
            // miss the equality below.
            const uci::GoClock clock{time, 1, inc, 0};
            const int64_t specified = inc + time / 60;
            const int64_t budget = uci::timeBudget(clock, board::White);
            EXPECT_LE(budget, time) << time << " + " << inc;
            EXPECT_LE(budget, specified) << time << " + " << inc;
            // Below a clock of 150 the right side is negative, so the equality is skipped. A clock
            // of 60000 with an increment of 5000 does reach it and must give 6000.
            if (specified <= time - 150) {
                EXPECT_EQ(budget, specified) << time << " + " << inc;
            }
        }
    }
}

// A stop time already past is kept, as in 1000 - 1 = 999; only a result below 0 is raised to 0.
TEST(UciStopTime, Table) {
    struct Case {
        int64_t now, budget, stop;
    };
    const Case cases[] = {
        {1000, 110, 1110}, {1000, 0, 1000},
        {1000, -1, 999},   {1700000000000, maxI64, maxI64},  // saturates instead of wrapping
        {1000, -1001, 0},                                    // would be -1, which the search reads as "no limit"
        {1000, -5000, 0},  {1700000000000, -1700000000001, 0},
        {1000, minI64, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(uci::stopTimeAt(c.now, c.budget), c.stop) << c.now << " + " << c.budget;
}

// A budget of -1 and none are different answers: -1 still starts a search, one whose time is
// already up.
struct GoLineCase {
    std::string line;
    board::Color toMove;
    std::optional<int64_t> budget;  // none: no search starts
};

// A search starts when wtime or btime parses to something other than 0, whichever side is to move;
// increments alone do not start one. So "wtime abc btime 600" searches with budget 0 for White.
// Words are not consumed in pairs: in "wtime btime 500" the word btime is the value of wtime, read
// as 0, and is still the key for 500, which gives Black 500 / 60 = 8. When a key repeats, its last
// value counts.
TEST(UciGoLine, Table) {
    // Large enough to keep the table's negative budget clear of the floor at 0. In the last row
    // the budget is maxI64 - 150; adding now passes the top, so the stop time is held at maxI64
    // and lies maxI64 - now away.
    constexpr int64_t now = 1000000;
    const GoLineCase cases[] = {
        {"go wtime 600 btime 600 winc 100 binc 100", board::White, 110},
        {"go wtime 600 btime 600 winc 100 binc 100", board::Black, 110},
        {"go btime 59", board::Black, 0},
        {"go", board::White, std::nullopt},
        {"go depth 5", board::White, std::nullopt},
        {"go infinite", board::White, std::nullopt},
        {"go movetime 1000", board::White, std::nullopt},
        {"go winc 100 binc 100", board::White, std::nullopt},
        {"go wtime abc", board::White, std::nullopt},
        {"go wtime 0 btime 0 winc 100", board::White, std::nullopt},
        {"go WTIME 600 BTIME 600", board::White, std::nullopt},
        {"go wtime600 btime600", board::White, std::nullopt},
        {"go wtime abc btime 600", board::White, 0},
        {"go wtime 600 btime", board::White, 10},
        {"go wtime btime 500", board::White, 0},
        {"go wtime btime 500", board::Black, 8},
        {"go wtime 0 btime 600", board::White, 0},
        {"go wtime -100 btime 600", board::White, -1},
        {"go wtime 600 wtime 1200 btime 1", board::White, 20},
        {"go wtime 100 winc 5000 btime 100", board::White, 0},
        {"go wtime 400 winc 5000 btime 100", board::White, 250},
        {"go ponder wtime 6000 btime 6000 movestogo 40", board::White, 100},
        {"go wtime +600 btime 0", board::White, 10},
        {"go wtime 99999999999999999999 btime 600", board::White, 0},
        {"go winc 600 wtime", board::White, std::nullopt},
        {"go wtime 9223372036854775807 winc 9223372036854775807 btime 1", board::White, maxI64 - now},
    };
    for (const auto& c : cases) {
        const std::optional<int64_t> stop = uci::searchStopTime(board::SplitFields(c.line), c.toMove, now);
        // Must be fatal: the check below reads c.budget whenever stop holds a value.
        ASSERT_EQ(stop.has_value(), c.budget.has_value()) << c.line;
        if (stop) {
            EXPECT_EQ(*stop - now, *c.budget) << c.line << (c.toMove == board::White ? " (white)" : " (black)");
        }
    }
}

TEST(UciGoLine, ClockValuesFollowTheirKeys) {
    const uci::GoClock clock = uci::parseGoClock(board::SplitFields("go binc 7 wtime 1 winc 5 btime -3 wtime 2"));
    EXPECT_EQ(clock.wtime, 2);
    EXPECT_EQ(clock.btime, -3);
    EXPECT_EQ(clock.winc, 5);
    EXPECT_EQ(clock.binc, 7);
}

}  // namespace
