// Searches with helper threads: the answers a search must give whatever the split,
// every thread's nodes counted, the node limit over all threads, and one thread
// searching exactly as before once the helpers are gone. (Stop and ponderhit from
// another thread: runSearch_test.)

#include <algorithm>
#include <string>
#include <thread>

#include "search/searchThreads.h"
#include "search/stop.h"
#include "search_fixture.h"

using namespace board;
using namespace search;
using searchtest::FromFEN;

namespace {

class SearchThreadsTest : public searchtest::SearchTest {
protected:
    void TearDown() override {
        setSearchThreads(1);
        SearchTest::TearDown();
    }
};

SearchLimits depthLimit(int depth) {
    SearchLimits limits;
    limits.maxDepth = depth;
    return limits;
}

int64_t& lastReportedNodes() {
    static int64_t nodes = 0;
    return nodes;
}

void keepNodes(const SearchInfo& info) { lastReportedNodes() = info.nodes; }

TEST_F(SearchThreadsTest, AnswersOfEverySplit) {
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        const char* best;  // "" for any legal move
        int mate;          // mateMoves of the result; 0 for none
    };
    const Case cases[] = {
        {"a mate in two", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 5, "d5f6", 2},
        {"two rooks mate", "8/7k/8/8/8/8/8/RR4K1 w - - 0 1", 6, "", 3},
        {"the queen hangs", "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 5, "f3h4", 0},
        {"a middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 6, "", 0},
        {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, "", 0},
        {"mated already", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 4, "", 0},
    };
    for (int threads : {2, 3}) {
        ASSERT_EQ(setSearchThreads(threads), threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            clearSearchTables();
            Board b = FromFEN(c.fen);
            const uint64_t hash = b.Hash;
            const int64_t start = b.Nodes;
            lastReportedNodes() = 0;
            const SearchResult result = RunSearch(b, depthLimit(c.depth), keepNodes);
            restartSearch();
            EXPECT_EQ(b.Hash, hash);  // the driver's board is back at the root
            if (!result.hasLegalMove) {
                EXPECT_LT(result.score, 0);
                continue;
            }
            EXPECT_EQ(result.completedDepth, c.depth);
            const std::string move = result.bestMove.MoveToString();
            EXPECT_TRUE(searchtest::IsLegalText(b, move)) << move;
            if (*c.best) {
                EXPECT_EQ(move, c.best);
            }
            EXPECT_EQ(mateMoves(result.score, b.Ply), c.mate);
            // The last line counts the helpers' nodes besides the driver's own.
            EXPECT_GE(lastReportedNodes(), b.Nodes - start);
        }
    }
}

TEST_F(SearchThreadsTest, HelpersDoTheirShare) {
    ASSERT_EQ(setSearchThreads(2), 2);
    Board b = FromFEN("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    const int64_t start = b.Nodes;
    RunSearch(b, depthLimit(7), keepNodes);
    restartSearch();
    // Thirty-odd root moves per depth, each taking thousands of nodes: the helper
    // takes some of them.
    EXPECT_GT(helperNodes(), 0);
    EXPECT_EQ(lastReportedNodes(), b.Nodes - start + helperNodes());
}

// Each thread passes its share of the budget by the few nodes it makes between two
// stop tests (moves found illegal are made without one), then by one node per move
// left at each level of its stack as it unwinds after the stop. Whole searches of the
// position below, with 2 to 16 threads, passed the limit by about 200 nodes at most.
constexpr int64_t passedPerThread = 256;

// The whole search's count, every thread's own count added, against the limit: at
// most a few nodes per thread past it, and below it by no more than the shares the
// other threads still held when one found the budget empty.
TEST_F(SearchThreadsTest, NodeLimitCountsEveryThread) {
    struct Case {
        int threads;
        int64_t limit;
    };
    // 200000 and more are cut by the limit in depth 5, long before its end; the many
    // splits of the depths before it each end with shares given back.
    const Case cases[] = {{2, 5000}, {2, 200000}, {3, 40000}, {8, 5000}, {8, 300000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.limit) + " nodes");
        ASSERT_EQ(setSearchThreads(c.threads), c.threads);
        clearSearchTables();
        Board b = FromFEN("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
        b.Nodes = 777;
        SearchLimits limits;
        limits.nodes = c.limit;
        const SearchResult result = RunSearch(b, limits, nullptr);
        restartSearch();
        EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString()));
        const int64_t total = b.Nodes - 777 + helperNodes();
        // A share is at most 2048 nodes and at most the budget over the threads.
        const int64_t share = std::min<int64_t>(2048, c.limit / c.threads);
        EXPECT_GE(total, c.limit - (c.threads - 1) * share - passedPerThread);
        EXPECT_LE(total, c.limit + c.threads * passedPerThread);
    }
}

// The budget's arithmetic with exact counts: one helper's stop tests on a thread of
// its own, then the driver's, one after the other. A share left unused goes back, a
// count that passed its share pays for it, and the driver then stops as soon as the
// two counts together reach the limit, passing it by less than one of its steps.
TEST_F(SearchThreadsTest, SharesOfTheBudgetAddUpToTheLimit) {
    ASSERT_EQ(setSearchThreads(4), 4);
    struct Case {
        const char* name;
        int64_t limit;
        int64_t helperTests;  // the helper tests at counts 1, 2, ... up to here
        int64_t helperEnds;   // and its job ends at this count
        int driverStep;       // the driver's count climbs by this between two tests
    };
    const Case cases[] = {
        {"the helper leaves most of its first share", 10000, 100, 100, 1},
        {"the helper takes a second share", 10000, 3000, 3000, 1},
        {"the helper's count passes its share after its last test", 10000, 1, 3000, 1},
        {"the driver's count climbs in steps", 10000, 100, 100, 7},
        {"fewer nodes than threads", 3, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareSearch();
        startStopChecks(0, c.limit);
        shareNodeLimit(c.limit);
        std::thread helper([&c] {
            startClockBlocks(0);
            for (int64_t nodes = 1; nodes <= c.helperTests; ++nodes) EXPECT_FALSE(isTimeToStop(nodes)) << nodes;
            returnNodeShare(c.helperEnds);
        });
        helper.join();
        int64_t nodes = 0;
        while (!isTimeToStop(nodes) && nodes <= c.limit) nodes += c.driverStep;
        shareNodeLimit(0);
        EXPECT_TRUE(Stopped);
        restartSearch();
        const int64_t total = c.helperEnds + nodes;
        EXPECT_GE(total, c.limit);
        EXPECT_LT(total, c.limit + c.driverStep);
    }
}

// Several lines are searched by the driver alone: its limit counts its own nodes, not
// those the idle helpers counted in the search before.
TEST_F(SearchThreadsTest, LinesSearchedAloneCountTheDriversNodes) {
    ASSERT_EQ(setSearchThreads(4), 4);
    Board b = FromFEN("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    SearchLimits shared;
    shared.nodes = 100000;
    RunSearch(b, shared, nullptr);
    restartSearch();
    ASSERT_GT(helperNodes(), 0);
    SearchLimits lines;
    lines.nodes = 50000;  // cut in depth 5
    lines.multiPV = 2;
    const int64_t start = b.Nodes;
    RunSearch(b, lines, nullptr);
    restartSearch();
    EXPECT_GE(b.Nodes - start, lines.nodes);
    EXPECT_LE(b.Nodes - start, lines.nodes + passedPerThread);
}

TEST_F(SearchThreadsTest, OneThreadAgainSearchesAsBefore) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const auto search = [&] {
        clearSearchTables();
        Board b = FromFEN(fen);
        const SearchResult result = RunSearch(b, depthLimit(5), nullptr);
        restartSearch();
        return std::make_pair(b.Nodes, result.bestMove.MoveToString());
    };
    const auto before = search();
    ASSERT_EQ(setSearchThreads(4), 4);
    search();
    ASSERT_EQ(setSearchThreads(1), 1);
    EXPECT_EQ(search(), before);
    EXPECT_EQ(helperNodes(), 0);
}

}  // namespace
