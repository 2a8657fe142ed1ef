// The standard dialect's "go" line: its limits, the clock budget with movestogo,
// and the plan handed to the worker.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"
#include "search/limits.h"
#include "test_support.h"
#include "uci/dialect.h"
#include "uci/timeManager.h"
#include "uci/options.h"
#include "uci/standardGo.h"

namespace {

using uci_test::StdoutCapture;
using Lines = std::vector<std::string>;

// Follows a "go" line through its two stages, each checked against a table: parseGoRequest turns
// the words into a request, and planSearch turns a request, a side to move and a start time into
// limits, a clock budget and a rule for holding the bestmove. Each case starts from its own start
// position, and the time is passed in, so expected stop times are exact numbers. A last table runs
// setoption in this process and compares both the replies and the stored values. That test changes
// the dialect and options the whole process shares, and puts them back at its end.
class UciStandardGo : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }

    // Returns a board by value, so a case works on its own copy and cannot leave anything behind
    // for the next.
    static board::Board position(const std::string& fen) {
        board::Board b{};
        b.ParseFEN(fen);
        return b;
    }

    // Only the first Index entries of the list are read. Their order is kept, so comparing two
    // results also compares the order of the moves.
    static Lines texts(const board::MoveList& list) {
        Lines out;
        for (int i = 0; i < list.Index; ++i) out.push_back(list.List[i].MoveToString());
        return out;
    }
};

// Rows fill these fields by position, so a field added in the middle shifts every value behind it.
// The last two have defaults and may be left off a row.
struct RequestCase {
    const char* line;
    uci::GoClock clock;
    // True once wtime or btime is named, even with the value 0. Increments alone leave it false,
    // as in "go winc 100 binc 100".
    bool clockGiven;
    // 0 means none was given; a negative count such as -1 ends up as 0 too.
    int64_t movesToGo;
    // Optional because 0 is a real move time: "movetime -5" is raised to 0, while a line without a
    // usable move time leaves this empty.
    std::optional<int64_t> moveTime;
    // Held between 1 and MaxSearchDepth when a number is given, so "depth 0" becomes 1. It is
    // empty when the key had no number.
    std::optional<int> depth;
    // 0 means no node limit, which is also what "nodes -3" gives.
    int64_t nodes;
    bool infinite;
    bool ponder;
    // Legal moves in the order first named, with repeats dropped: "e2e4 e2e4 g1f3" leaves two.
    // Empty means no restriction, whether no move was named or none was legal.
    Lines searchMoves;
    int mate = 0;
    // In "go sd 5 depth 3" the unknown "sd" and the "5" behind it count one each, which makes 2.
    // "go depth x nodes" also owes 2: one for depth together with its "x", one for nodes with
    // nothing after it.
    size_t notes = 0;  // "info string" lines owed for what was passed over
};

TEST_F(UciStandardGo, ParseTable) {
    const RequestCase cases[] = {
        {"go", {}, false, 0, {}, {}, 0, false, false, {}},
        {"go wtime 60000 btime 50000 winc 1000 binc 900 movestogo 30",
         {60000, 50000, 1000, 900},
         true,
         30,
         {},
         {},
         0,
         false,
         false,
         {}},
        {"go btime 500", {0, 500, 0, 0}, true, 0, {}, {}, 0, false, false, {}},
        {"go winc 100 binc 100", {0, 0, 100, 100}, false, 0, {}, {}, 0, false, false, {}},
        {"go wtime 0 btime 0", {}, true, 0, {}, {}, 0, false, false, {}},
        {"go movetime 2500", {}, false, 0, 2500, {}, 0, false, false, {}},
        {"go movetime -5", {}, false, 0, 0, {}, 0, false, false, {}},
        {"go depth 7 nodes 100000", {}, false, 0, {}, 7, 100000, false, false, {}},
        {"go depth 0", {}, false, 0, {}, 1, 0, false, false, {}},
        {"go depth 99999", {}, false, 0, {}, search::MaxSearchDepth, 0, false, false, {}},
        {"go nodes -3 movestogo -1", {}, false, 0, {}, {}, 0, false, false, {}},
        {"go infinite", {}, false, 0, {}, {}, 0, true, false, {}},
        {"go ponder wtime 1000 btime 2000", {1000, 2000, 0, 0}, true, 0, {}, {}, 0, false, true, {}},
        // Keys without a number are passed over, and what follows is read as a key.
        // Each is noted, with the word taken for its number.
        {"go depth movetime 300", {}, false, 0, 300, {}, 0, false, false, {}, 0, 1},
        {"go wtime btime 500", {0, 500, 0, 0}, true, 0, {}, {}, 0, false, false, {}, 0, 1},
        {"go depth x nodes", {}, false, 0, {}, {}, 0, false, false, {}, 0, 2},
        {"go movetime 1.5 depth +4", {}, false, 0, {}, 4, 0, false, false, {}, 0, 1},
        {"go depth", {}, false, 0, {}, {}, 0, false, false, {}, 0, 1},
        // Unknown words are passed over and noted.
        {"go sd 5 depth 3", {}, false, 0, {}, 3, 0, false, false, {}, 0, 2},
        {"go perft 3", {}, false, 0, {}, {}, 0, false, false, {}, 0, 0},
        {"go perft 0", {}, false, 0, {}, {}, 0, false, false, {}, 0, 1},
        {"go perft", {}, false, 0, {}, {}, 0, false, false, {}, 0, 1},
        {"go mate 3 depth 2", {}, false, 0, {}, 2, 0, false, false, {}, 3},
        {"go mate 0", {}, false, 0, {}, {}, 0, false, false, {}, 0},
        // Numbers past 64 bits are held at the limit, not taken for missing.
        {"go wtime 99999999999999999999 btime 1000", {INT64_MAX, 1000, 0, 0}, true, 0, {}, {}, 0, false, false, {}},
        {"go wtime -99999999999999999999 btime 1000", {INT64_MIN, 1000, 0, 0}, true, 0, {}, {}, 0, false, false, {}},
        {"go depth 3 depth 5", {}, false, 0, {}, 5, 0, false, false, {}},
        {"go searchmoves e2e4 d2d4 depth 4", {}, false, 0, {}, 4, 0, false, false, {"e2e4", "d2d4"}},
        {"go searchmoves e2e4 e2e4 g1f3", {}, false, 0, {}, {}, 0, false, false, {"e2e4", "g1f3"}},
        // Every word up to the next key is read; each illegal one is skipped and noted.
        {"go searchmoves g1f3 e2e5 e2e4 depth 2", {}, false, 0, {}, 2, 0, false, false, {"g1f3", "e2e4"}, 0, 1},
        {"go searchmoves e2e4 banana e2e4x b1c3 movetime 100",
         {},
         false,
         0,
         100,
         {},
         0,
         false,
         false,
         {"e2e4", "b1c3"},
         0,
         2},
        // None legal: every move is searched, and that is said too.
        {"go searchmoves e7e5 depth 2", {}, false, 0, {}, 2, 0, false, false, {}, 0, 2},
        {"go infinite searchmoves a2a4 ponder", {}, false, 0, {}, {}, 0, true, true, {"a2a4"}},
        {"go searchmoves", {}, false, 0, {}, {}, 0, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The words after searchmoves are judged in this position. With White to move, "e7e5" is
        // illegal, so that row owes one note for the move and one for the list being left empty.
        board::Board b = position(board::StartFEN);
        const uci::GoRequest r = uci::parseGoRequest(board::SplitFields(c.line), b);
        EXPECT_EQ(r.clock.wtime, c.clock.wtime);
        EXPECT_EQ(r.clock.btime, c.clock.btime);
        EXPECT_EQ(r.clock.winc, c.clock.winc);
        EXPECT_EQ(r.clock.binc, c.clock.binc);
        EXPECT_EQ(r.clockGiven, c.clockGiven);
        EXPECT_EQ(r.movesToGo, c.movesToGo);
        EXPECT_EQ(r.moveTime, c.moveTime);
        EXPECT_EQ(r.depth, c.depth);
        EXPECT_EQ(r.nodes, c.nodes);
        EXPECT_EQ(r.infinite, c.infinite);
        EXPECT_EQ(r.ponder, c.ponder);
        EXPECT_EQ(texts(r.searchMoves), c.searchMoves);
        EXPECT_EQ(r.mate, c.mate);
        // Only the number of notes is compared here, so a change in their wording passes this
        // test.
        EXPECT_EQ(r.notes.size(), c.notes);
    }
}

// Clock values with a fraction or an exponent are whole milliseconds; a clock value
// that is no number is 0, and said so.
TEST_F(UciStandardGo, ClockValuesThatAreNotPlainIntegers) {
    struct Case {
        const char* line;
        uci::GoClock clock;
        size_t notes;
    };
    // Fractions are cut toward zero after the exponent is applied: 2.9 gives 2, -2.5 gives -2, and
    // 123456789e-6 is 123.456789 and gives 123. Values beyond 64 bits are held at the nearer end
    // of the range.
    const Case cases[] = {
        {"go wtime 100.5 btime 100.5", {100, 100, 0, 0}, 0},
        {"go wtime 1e5 btime 1E5", {100000, 100000, 0, 0}, 0},
        {"go wtime 1.5e3 btime +2.5e1 winc 2.9 binc 0.5", {1500, 25, 2, 0}, 0},
        {"go wtime -2.5 btime 1e-3", {-2, 0, 0, 0}, 0},
        {"go wtime 1e400 btime -1e400", {INT64_MAX, INT64_MIN, 0, 0}, 0},
        {"go wtime 0.0001e4 btime 123456789e-6 winc 1.e3 binc 1e+1", {1, 123, 1000, 10}, 0},
        // Cut exactly, where a double would round to 2^63 and hold at the limit.
        {"go wtime 9223372036854775806.9 btime -9223372036854775807.99", {INT64_MAX - 1, INT64_MIN + 1, 0, 0}, 0},
        {"go wtime 1e99999999999999999999 btime 5e-99999999999999999999", {INT64_MAX, 0, 0, 0}, 0},
        {"go wtime abc btime 3000", {0, 3000, 0, 0}, 1},
        {"go wtime inf btime nan winc 0x10 binc 1e", {0, 0, 0, 0}, 4},
        {"go wtime 1.2.3 btime e5", {0, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        board::Board b = position(board::StartFEN);
        const uci::GoRequest r = uci::parseGoRequest(board::SplitFields(c.line), b);
        EXPECT_EQ(r.clock.wtime, c.clock.wtime);
        EXPECT_EQ(r.clock.btime, c.clock.btime);
        EXPECT_EQ(r.clock.winc, c.clock.winc);
        EXPECT_EQ(r.clock.binc, c.clock.binc);
        // Holds even for rows whose clock values are all unreadable: such a line is still a clock
        // search with 0 ms, not a search without limits.
        EXPECT_TRUE(r.clockGiven);
        EXPECT_EQ(r.notes.size(), c.notes);
    }
    // A clock far below zero plans nothing: the search stops at once after depth 1.
    board::Board b = position(board::StartFEN);
    // The parser holds this clock at INT64_MIN. Planning it with a lag of 50 checks the extreme
    // where a plain signed subtraction would overflow.
    const uci::GoRequest negative =
        uci::parseGoRequest(board::SplitFields("go wtime -99999999999999999999 btime 1000"), b);
    const uci::PlannedSearch plan = uci::planSearch(negative, board::White, 1, 5000, 0, 50);
    // The budget is 0, so the stop time is the start time itself: 5000 + 0.
    EXPECT_EQ(plan.limits.stopTime, 5000);
    EXPECT_EQ(plan.timePlan.hard, 0);
}

TEST_F(UciStandardGo, PlanTable) {
    // An invented start time: planSearch is given the time, so no row depends on how fast the test
    // runs.
    const int64_t now = 1'000'000;
    // A 60 s clock at the first move, no lag: planned 1436 ms, at most 7180.
    const int64_t clockHard = uci::planMoveTime(60000, 0, 0, 0, 0).hard;
    // The rows below are built on clockHard. If the time formula changes, the test ends here with
    // one clear failure instead of one for each clock row.
    ASSERT_EQ(clockHard, 7180);
    struct Case {
        const char* line;
        // A point in time, counted from now: "movetime 300" gives 1,000,300.
        int64_t stopTime;        // -1: none
        // A duration, not a point in time: "go ponder movetime 400" gives 400, and stopTime stays
        // unset while pondering.
        int64_t afterPonderhit;  // -1: none
        // True for "infinite", even with a depth, and for a line that sets no limit at all. "nodes
        // 0" counts as no limit, while "mate 3" counts as one.
        bool hold;
        int maxDepth;
        int64_t nodes;
        // True when the clock alone sets the time. A move time turns it off even where the clock
        // ends first: for "movetime 9000" the smaller 7180 is used, yet this is false.
        bool clockManaged;
    };
    const Case cases[] = {
        {"go wtime 60000 btime 60000", now + clockHard, -1, false, search::MaxSearchDepth, 0, true},
        // With a move time as well, the move time holds, exactly, unless the clock ends first.
        {"go wtime 60000 btime 60000 movetime 300", now + 300, -1, false, search::MaxSearchDepth, 0, false},
        {"go movetime 9000 wtime 60000 btime 60000", now + clockHard, -1, false, search::MaxSearchDepth, 0, false},
        {"go movetime 300", now + 300, -1, false, search::MaxSearchDepth, 0, false},
        {"go depth 6", -1, -1, false, 6, 0, false},
        {"go depth 6 wtime 60000 btime 60000", now + clockHard, -1, false, 6, 0, true},
        {"go nodes 5000", -1, -1, false, search::MaxSearchDepth, 5000, false},
        {"go", -1, -1, true, search::MaxSearchDepth, 0, false},
        {"go nodes 0", -1, -1, true, search::MaxSearchDepth, 0, false},
        {"go mate 3", -1, -1, false, search::MaxSearchDepth, 0, false},
        {"go infinite", -1, -1, true, search::MaxSearchDepth, 0, false},
        {"go infinite depth 4", -1, -1, true, 4, 0, false},
        {"go ponder wtime 60000 btime 60000", -1, clockHard, false, search::MaxSearchDepth, 0, true},
        {"go ponder movetime 400", -1, 400, false, search::MaxSearchDepth, 0, false},
        {"go ponder", -1, -1, true, search::MaxSearchDepth, 0, false},
        {"go ponder depth 9", -1, -1, false, 9, 0, false},
        {"go wtime 0 btime 0", now, -1, false, search::MaxSearchDepth, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        board::Board b = position(board::StartFEN);
        const uci::GoRequest request = uci::parseGoRequest(board::SplitFields(c.line), b);
        // The last two arguments are left to their defaults, which must give the same hard limit
        // as the zeros clockHard was computed with.
        const uci::PlannedSearch plan = uci::planSearch(request, board::White, 3, now);
        EXPECT_EQ(plan.limits.stopTime, c.stopTime);
        EXPECT_EQ(plan.budgetAfterPonderhit, c.afterPonderhit);
        EXPECT_EQ(plan.holdBestmove, c.hold);
        EXPECT_EQ(plan.ponder, request.ponder);
        EXPECT_EQ(plan.limits.maxDepth, c.maxDepth);
        EXPECT_EQ(plan.limits.nodes, c.nodes);
        EXPECT_EQ(plan.limits.multiPV, 3);
        EXPECT_EQ(plan.clockManaged, c.clockManaged);
        EXPECT_EQ(plan.startedAt, now);
        // Expected of every row, including the empty clock whose stop time is already now: depth 1
        // must still be finished so that there is a move to answer with.
        EXPECT_TRUE(plan.limits.wholeFirstDepth);
    }
    // The mover's own clock, the game's progress and the lag all reach the plan.
    board::Board b = position(board::StartFEN);
    const uci::GoRequest both = uci::parseGoRequest(board::SplitFields("go wtime 60000 btime 20000"), b);
    // Black's 20000 must be used here; planning from White's 60000 would give the wrong side's
    // budget.
    EXPECT_EQ(uci::planSearch(both, board::Black, 1, now).timePlan.hard, uci::planMoveTime(20000, 0, 0, 0, 0).hard);
    EXPECT_EQ(uci::planSearch(both, board::White, 1, now, 120, 300).timePlan.hard,
              uci::planMoveTime(60000, 0, 0, 120, 300).hard);
}

// setoption in the process, its replies captured: what changes and what is said.
TEST_F(UciStandardGo, SetOptionTable) {
    struct Case {
        const char* line;
        // Both values are read back after the command. A refused value leaves the defaults, false
        // and 1, while a number out of range is stored as the nearest end. Move Overhead is
        // checked only through its replies.
        bool ponder;
        int multiPV;
        Lines output;
    };
    const Case cases[] = {
        {"setoption name MultiPV value 4", false, 4, {}},
        {"setoption name MULTIPV value 7", false, 7, {}},
        // Out of range: held at the nearest end, and said so.
        {"setoption name MultiPV value -2", false, 1, {"info string MultiPV -2 is out of range 1..256: set to 1"}},
        {"setoption name MultiPV value 257",
         false,
         256,
         {"info string MultiPV 257 is out of range 1..256: set to 256"}},
        {"setoption name MultiPV value 99999999999999999999",
         false,
         256,
         {"info string MultiPV 99999999999999999999 is out of range 1..256: set to 256"}},
        {"setoption name MultiPV value 3 lines",
         false,
         1,
         {"info string MultiPV takes a number from 1 to 256, not '3 lines'"}},
        {"setoption name Move Overhead value 200", false, 1, {}},
        {"setoption name move overhead value 9000",
         false,
         1,
         {"info string Move Overhead 9000 is out of range 0..5000: set to 5000"}},
        {"setoption name Move Overhead value soon",
         false,
         1,
         {"info string Move Overhead takes a number from 0 to 5000, not 'soon'"}},
        {"setoption name Ponder value true", true, 1, {}},
        {"setoption name ponder value TRUE", true, 1, {}},
        {"setoption name Ponder value 1", false, 1, {"info string Ponder takes true or false, not '1'"}},
        {"setoption name Multi PV value 3", false, 1, {"info string No such option: Multi PV"}},
        {"setoption value 3", false, 1, {"info string setoption without a name"}},
        {"setoption name", false, 1, {"info string No such option: "}},
    };
    // The dialect belongs to the whole process, so it is set once for all rows and must be set
    // back below.
    uci::setDialect(uci::Dialect::Standard);
    for (const auto& c : cases) {
        // Without this a row would inherit the value set by the row before, and a refused value
        // could not be told from one that was kept.
        uci::resetOptions();
        // Opened before the command runs, so that its replies are caught.
        StdoutCapture capture;
        uci::setOption(board::SplitFields(c.line));
        EXPECT_EQ(capture.Finish(), c.output) << c.line;
        EXPECT_EQ(uci::engineOptions().ponder, c.ponder) << c.line;
        EXPECT_EQ(uci::engineOptions().multiPV, c.multiPV) << c.line;
    }
    // Later tests in this process rely on the default state. The checks in the loop are EXPECTs,
    // which carry on after a failure; an ASSERT there would return early and skip this.
    uci::setDialect(uci::Dialect::Default);
    uci::resetOptions();
}

}  // namespace
