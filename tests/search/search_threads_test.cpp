// Searches with helper threads: the answers a search must give whatever the split,
// every thread's nodes counted, the node limit over all threads, and one thread
// searching exactly as before once the helpers are gone. (Stop and ponderhit from
// another thread: runSearch_test.)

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

TEST_F(SearchThreadsTest, NodeLimitCountsEveryThread) {
    ASSERT_EQ(setSearchThreads(2), 2);
    for (int64_t limit : {5000, 200000}) {
        clearSearchTables();
        Board b = FromFEN("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
        b.Nodes = 777;
        SearchLimits limits;
        limits.nodes = limit;
        const SearchResult result = RunSearch(b, limits, nullptr);
        restartSearch();
        EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString())) << limit;
        const int64_t total = b.Nodes - 777 + helperNodes();
        EXPECT_GE(total, limit);
        // Each thread runs on for at most a block of 2048 nodes before it sees the count or the stop.
        EXPECT_LT(total, limit + 3 * 2048) << limit;
    }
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
