// Each search resets only its own tables: a game search leaves the engine's own
// killers, history and counter moves alone on every thread, and the engine's own
// resets leave the game search's tables alone.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "search/counterMoves.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/historyMoves.h"
#include "search/killerMoves.h"
#include "search/searchThreads.h"
#include "search/stop.h"
#include "search_fixture.h"

namespace {

using searchtest::FromFEN;

const char* const middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
const char* const endgame = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";

// This thread's tables of the engine's own search, folded into one number.
uint64_t engineTablesPrint() {
    uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
    for (const auto& colour : search::historyMoves)
        for (const auto& piece : colour)
            for (uint8_t v : piece) mix(v);
    for (const auto& colour : search::counterMoves)
        for (const auto& piece : colour)
            for (board::Move m : piece) mix(m.Value);
    for (const auto& ply : search::killerMoves)
        for (board::Move m : ply) mix(m.Value);
    return h;
}

std::atomic<int> printCount{0};
uint64_t prints[search::MaxSearchThreads];

void recordPrint(board::Board&) { prints[printCount.fetch_add(1)] = engineTablesPrint(); }

// Every helper's print, in no particular order, and the driver's own last.
std::vector<uint64_t> everyThreadsPrint() {
    printCount = 0;
    search::runOnHelpers(recordPrint);
    search::waitForHelpers();
    std::vector<uint64_t> all(prints, prints + printCount.load());
    std::sort(all.begin(), all.end());
    all.push_back(engineTablesPrint());
    return all;
}

class SearchResetTest : public searchtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        search::game::setHashSize(4);
        search::game::newGame();
        search::prepareSearch();
    }
    void TearDown() override {
        search::setSearchThreads(1);
        SearchTest::TearDown();
    }

    static search::SearchLimits depth(int d) {
        search::SearchLimits limits;
        limits.maxDepth = d;
        return limits;
    }

    static int64_t gameSearch(const char* fen, int d) {
        board::Board b = FromFEN(fen);
        search::game::setGameKeys(&b.Hash, 1);
        const int64_t start = b.Nodes;
        search::game::Run(b, depth(d), nullptr);
        search::clearStopState();
        return b.Nodes - start;
    }
};

std::mutex resetMutex;
std::vector<std::thread::id> resetThreads;

void recordThread() {
    std::lock_guard<std::mutex> lock(resetMutex);
    resetThreads.push_back(std::this_thread::get_id());
}

// A search's reset runs once on each helper's own thread, and has run when the call returns.
TEST_F(SearchResetTest, ResetsRunOnEveryHelpersThread) {
    for (int threads : {1, 2, 5}) {
        ASSERT_EQ(search::setSearchThreads(threads), threads);
        resetThreads.clear();
        search::resetHelpers(recordThread);
        const std::set<std::thread::id> distinct(resetThreads.begin(), resetThreads.end());
        EXPECT_EQ(resetThreads.size(), static_cast<size_t>(threads - 1)) << threads << " threads";
        EXPECT_EQ(distinct.size(), resetThreads.size()) << threads << " threads";
        EXPECT_EQ(distinct.count(std::this_thread::get_id()), 0u) << threads << " threads";
    }
}

// Each helper's tables of the engine's own search get an entry of each kind.
void fillEngineTables(board::Board&) {
    const board::Move m = board::NewMove(board::Knight, 6, 21, board::None, board::None, board::QuietMoves);
    search::saveKillerMove(2, m);
    search::saveHistoryMove(board::White, m, 6);
    search::saveCounterMove(board::Black, m);
}

TEST_F(SearchResetTest, GameSearchLeavesTheEngineTablesAlone) {
    ASSERT_EQ(search::setSearchThreads(3), 3);
    search::runOnHelpers(fillEngineTables);
    search::waitForHelpers();
    const std::vector<uint64_t> before = everyThreadsPrint();
    uint64_t empty = 0;
    std::thread([&empty] { empty = engineTablesPrint(); }).join();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NE(before[0], empty);
    EXPECT_NE(before[1], empty);

    // The helpers join the game search after its first depth.
    gameSearch(middlegame, 8);
    EXPECT_EQ(everyThreadsPrint(), before);
}

TEST_F(SearchResetTest, EngineResetsLeaveTheGameTablesAlone) {
    // A game search owes its nodes to what the one before it left in its table and
    // histories: the engine's own search and resets in between change nothing of it.
    gameSearch(middlegame, 9);
    const int64_t afterGame = gameSearch(endgame, 12);

    search::game::newGame();
    const int64_t fresh = gameSearch(endgame, 12);
    ASSERT_NE(afterGame, fresh) << "the first search left nothing that the second used";

    search::game::newGame();
    gameSearch(middlegame, 9);
    board::Board b = FromFEN(endgame);
    search::RunSearch(b, depth(6), nullptr);
    search::restartSearch();
    search::clearSearchTables();
    EXPECT_EQ(gameSearch(endgame, 12), afterGame);
}

}  // namespace
