// The game search in process: mates, draws by the rules in the tree, several lines,
// root moves, limits and helper threads.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/zobrist.h"
#include "evaluation/network/current.h"
#include "search/game/internal.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/searchThreads.h"
#include "search/stop.h"
#include "search/search_fixture.h"

namespace {

using searchtest::FromFEN;

std::vector<search::SearchInfo>& infos() {
    static std::vector<search::SearchInfo> lines;
    return lines;
}
// The moves of each line are kept as text: the pointer lives only during the call.
std::vector<std::vector<std::string>>& pvs() {
    static std::vector<std::vector<std::string>> lines;
    return lines;
}
void keep(const search::SearchInfo& info) {
    infos().push_back(info);
    std::vector<std::string> pv;
    for (int i = 0; i < info.pvLength; ++i) pv.push_back(info.pv[i].MoveToString());
    pvs().push_back(pv);
}

class GameSearchTest : public searchtest::SearchTest {
protected:
    void SetUp() override {
        searchtest::SearchTest::SetUp();
        search::game::setHashSize(4);
        search::game::newGame();
        search::prepareSearch();
        infos().clear();
        pvs().clear();
    }

    // Plays moves from fen and hands the game's keys to the search, as the front end does.
    board::Board play(const std::string& fen, const std::vector<std::string>& moves) {
        board::Board b = FromFEN(fen);
        std::vector<uint64_t> keys{b.Hash};
        for (const std::string& text : moves) {
            const board::Move m = board::ParseMove(b, text);
            EXPECT_FALSE(m.IsEmpty()) << text;
            b.GeneratePseudoMoves(scratch);
            b.MakeMove(m);
            if (b.HalfmoveClock == 0) keys.clear();
            keys.push_back(b.Hash);
        }
        b.unMakeInfoIndex = 0;
        search::game::setGameKeys(keys.data(), static_cast<int>(keys.size()));
        return b;
    }

    search::SearchResult run(board::Board& b, int depth, int lines = 1, const std::vector<std::string>& only = {}) {
        search::SearchLimits limits;
        limits.maxDepth = depth;
        limits.multiPV = lines;
        for (const std::string& text : only) limits.searchMoves.Push(board::ParseMove(b, text));
        return search::game::Run(b, limits, keep);
    }

    board::MoveList scratch;
};

TEST_F(GameSearchTest, FindsMatesAndKnowsTheEndOfTheGame) {
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        int mateMoves;         // of the last line: > 0 mates, < 0 is mated, 0 none
        const char* bestmove;  // "" when any move will do, "0000" for none
    };
    const Case cases[] = {
        {"back-rank mate in one", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4, 1, "d1d8"},
        {"two rooks mate in two", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 6, 2, ""},
        {"smothered mate", "6rk/6pp/8/6N1/8/8/1Q6/6K1 w - - 0 1", 4, 1, "g5f7"},
        {"mated in one", "k7/8/1K6/8/8/8/8/7R b - - 0 1", 5, -1, "a8b8"},
        {"already mated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0, "0000"},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 3, 0, "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        board::Board b = play(c.fen, {});
        const search::SearchResult result = run(b, c.depth);
        ASSERT_FALSE(infos().empty());
        const search::SearchInfo& last = infos().back();
        if (std::string(c.bestmove) == "0000") {
            EXPECT_FALSE(result.hasLegalMove);
            EXPECT_EQ(last.pvLength, 0);
            continue;
        }
        EXPECT_EQ(last.mateMoves, c.mateMoves);
        if (*c.bestmove != '\0') {
            EXPECT_EQ(result.bestMove.MoveToString(), c.bestmove);
        }
        EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString()));
    }
    // Stalemate scores 0, mate below every static score.
    board::Board stalemate = play("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {});
    run(stalemate, 2);
    EXPECT_EQ(infos().back().score, 0);
}

// The rules' draws inside the tree: a line that repeats the game's position a third
// time, the fiftieth move, and material that cannot mate all score 0, where the
// same move without that history is far ahead.
TEST_F(GameSearchTest, DrawsByTheRulesInTheTree) {
    const std::string bishops = "8/8/3k4/8/3BB3/8/8/3K4 b - - 0 1";
    const std::vector<std::string> twice = {"d6e6", "d1e1", "e6d6", "e1d1", "d6e6", "d1e1", "e6d6"};
    board::Board repeated = play(bishops, twice);
    run(repeated, 6, 1, {"e1d1"});
    EXPECT_EQ(infos().back().score, 0) << "e1d1 repeats the position a third time";

    // The same position and move with only one earlier occurrence: no draw yet.
    SetUp();
    board::Board once = play(bishops, {"d6e6", "d1e1", "e6d6"});
    run(once, 6, 1, {"e1d1"});
    EXPECT_GT(infos().back().score, 300);

    // Fifty moves: every quiet move of the queen ends the game.
    SetUp();
    board::Board fifty = play("8/8/8/3k4/8/8/8/3QK3 w - - 99 80", {});
    run(fifty, 5, 1, {"d1d2"});
    EXPECT_EQ(infos().back().score, 0);
    SetUp();
    board::Board fresh = play("8/8/8/3k4/8/8/8/3QK3 w - - 0 80", {});
    run(fresh, 5, 1, {"d1d2"});
    EXPECT_GT(infos().back().score, 500);

    // The move that reaches the fiftieth and mates wins: mate comes before the rule.
    SetUp();
    board::Board mating = play("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 80", {});
    const search::SearchResult mate = run(mating, 4);
    EXPECT_EQ(mate.bestMove.MoveToString(), "d1d8");
    EXPECT_EQ(infos().back().mateMoves, 1);

    // A lone bishop cannot mate.
    SetUp();
    board::Board bishop = play("8/8/8/4k3/8/8/8/KB6 w - - 0 1", {});
    run(bishop, 6);
    EXPECT_EQ(infos().back().score, 0);
}

TEST_F(GameSearchTest, SeveralLinesAndChosenRootMoves) {
    board::Board b = play("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", {});
    run(b, 6, 3);
    std::vector<search::SearchInfo> last;
    std::vector<std::vector<std::string>> lastPvs;
    for (size_t i = 0; i < infos().size(); ++i)
        if (infos()[i].depth == 6) {
            last.push_back(infos()[i]);
            lastPvs.push_back(pvs()[i]);
        }
    ASSERT_EQ(last.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(last[static_cast<size_t>(k)].multiPV, k + 1);
        ASSERT_FALSE(lastPvs[static_cast<size_t>(k)].empty());
        if (k > 0) {
            EXPECT_GE(last[static_cast<size_t>(k - 1)].score, last[static_cast<size_t>(k)].score);
            EXPECT_NE(lastPvs[static_cast<size_t>(k - 1)][0], lastPvs[static_cast<size_t>(k)][0]);
        }
    }
    // Every line is legal move after legal move.
    for (const auto& pv : pvs()) {
        board::Board walk = b;
        walk.unMakeInfoIndex = 0;
        for (const std::string& text : pv) {
            ASSERT_TRUE(searchtest::IsLegalText(walk, text)) << text;
            walk.GeneratePseudoMoves(scratch);
            walk.MakeMove(board::ParseMove(walk, text));
        }
    }

    // The table keeps the root's first line: the later lines, each without the moves
    // before it, are no result of the position.
    search::game::TableEntry entry;
    ASSERT_TRUE(search::game::probeTable(b.Hash, entry));
    ASSERT_FALSE(lastPvs[0].empty());
    board::Board copy = b;
    EXPECT_TRUE(search::game::matchesPacked(board::ParseMove(copy, lastPvs[0][0]), entry.move))
        << "the table holds the root's best move " << lastPvs[0][0];

    SetUp();
    board::Board only = play("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", {});
    const search::SearchResult result = run(only, 5, 1, {"a2a3", "h2h4"});
    const std::string move = result.bestMove.MoveToString();
    EXPECT_TRUE(move == "a2a3" || move == "h2h4") << move;
    for (const auto& pv : pvs()) EXPECT_TRUE(pv[0] == "a2a3" || pv[0] == "h2h4") << pv[0];
}

TEST_F(GameSearchTest, NodeLimitHoldsAndTheBoardComesBack) {
    board::Board b = play("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {});
    const board::Board before = b;
    search::SearchLimits limits;
    limits.nodes = 20000;
    const search::SearchResult result = search::game::Run(b, limits, keep);
    // The node that reaches the limit may still try its illegal moves, no more.
    EXPECT_LE(b.Nodes - before.Nodes, 20000 + board::MaxMoveList);
    EXPECT_GT(result.completedDepth, 0);
    EXPECT_EQ(b.Hash, before.Hash);
    EXPECT_EQ(b.occupied, before.occupied);
    EXPECT_EQ(b.unMakeInfoIndex, before.unMakeInfoIndex);
    for (const auto& info : infos()) EXPECT_LE(info.nodes, 20000);
}

// Helper threads share the table: the search ends at its depth, its answer is legal,
// and with a node limit all threads together stay within it.
TEST_F(GameSearchTest, HelperThreadsShareTheWork) {
    ASSERT_GE(search::setSearchThreads(3), 1);
    board::Board b = play("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {});
    search::SearchResult result = run(b, 9);
    EXPECT_EQ(result.completedDepth, 9);
    EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString()));

    search::prepareSearch();
    search::SearchLimits limits;
    limits.nodes = 50000;
    infos().clear();
    result = search::game::Run(b, limits, keep);
    EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString()));
    ASSERT_FALSE(infos().empty());
    // Each of the three threads may pass its share by the nodes it makes between two
    // stop tests and while its stack unwinds after the stop.
    constexpr int64_t passedPerThread = 256;
    EXPECT_LE(infos().back().nodes, 50000 + 3 * passedPerThread);
    search::setSearchThreads(1);
}

TEST_F(GameSearchTest, SameSearchSameNodes) {
    board::generateZobristConstants(7);
    board::Board first = play("r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7", {});
    run(first, 9);
    const int64_t nodes = infos().back().nodes;
    SetUp();
    board::Board second = play("r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7", {});
    run(second, 9);
    EXPECT_EQ(infos().back().nodes, nodes);
    board::generateZobristConstants();
}

// For the time manager: line 1 of each completed depth carries the share of the
// depth's nodes its move took; the other lines carry none. A move that wins a queen
// outright takes most of them, its rivals failing low at once.
TEST_F(GameSearchTest, BestMoveShareOfTheNodes) {
    board::Board b = play("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", {});
    run(b, 10);
    ASSERT_EQ(infos().size(), 10u);
    for (const search::SearchInfo& info : infos()) {
        EXPECT_GE(info.bestMovePermille, 0) << info.depth;
        EXPECT_LE(info.bestMovePermille, 1000) << info.depth;
    }
    EXPECT_EQ(pvs().back().front(), "d2d5");
    EXPECT_GT(infos().back().bestMovePermille, 500);

    SetUp();
    b = play("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", {});
    run(b, 6, 2);
    ASSERT_EQ(infos().size(), 12u);
    for (const search::SearchInfo& info : infos()) {
        if (info.multiPV == 1) {
            EXPECT_GE(info.bestMovePermille, 0) << info.depth;
        } else {
            EXPECT_EQ(info.bestMovePermille, -1) << info.depth;
        }
    }
}

// The front end runs every search on a thread of its own: the driver's pawn table
// belongs to the search, not to that thread, and keeps what earlier searches found.
TEST_F(GameSearchTest, TheDriversPawnTableStaysWarmFromSearchToSearch) {
    // The pawn table is the hand-written evaluation's; the network does not use it.
    struct HandWritten {
        HandWritten() {
            evaluation::network::choose(evaluation::network::HandWrittenName);
            evaluation::network::commit();
        }
        ~HandWritten() {
            evaluation::network::choose(evaluation::network::BuiltInName);
            evaluation::network::commit();
        }
    } handWritten;
    const char* const fens[] = {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                                "8/5pk1/6p1/3P4/8/6P1/5PK1/8 w - - 0 40"};
    std::vector<board::Board> roots;
    for (const char* fen : fens) {
        board::Board b = play(fen, {});
        std::thread([&] { run(b, 6); }).join();
        roots.push_back(b);
    }
    for (const board::Board& b : roots) {
        const board::Bitboard white = b.Bitboards[board::White][board::Pawn];
        const board::Bitboard black = b.Bitboards[board::Black][board::Pawn];
        const evaluation::game::PawnEntry& e = search::game::pawnTableOf(0).of(white, black);
        EXPECT_EQ(e.pawns[0], white);
        EXPECT_EQ(e.pawns[1], black);
    }
}

// Where KESTRUM_CHECKS is on (sanitizer and debug builds), a table store while the
// search unwinds from a stop aborts; the referee's random-stop games run it.
TEST(GameSearchChecks, AStoreWhileUnwindingFromAStopAborts) {
#ifdef KESTRUM_CHECKS
    auto t = std::make_unique<search::game::Thread>();
    search::game::checkStoring(*t);
    search::game::unwind(*t);
    EXPECT_DEATH(search::game::checkStoring(*t), "unwinds from a stop");
#else
    GTEST_SKIP() << "KESTRUM_CHECKS is off in this build";
#endif
}

// The root's window: full before aspirationMinDepth; a fail low moves alpha past the
// score and draws beta down, a fail high moves beta past it; repeated fails reach the
// full window.
TEST(GameAspiration, WindowsFailLowAndHighAndWiden) {
    using search::game::AspirationWindow;
    using search::game::Infinite;
    const AspirationWindow shallow(40, search::game::aspirationMinDepth - 1);
    EXPECT_EQ(shallow.alpha, -Infinite);
    EXPECT_EQ(shallow.beta, Infinite);
    const AspirationWindow unknown(-Infinite, 10);
    EXPECT_EQ(unknown.alpha, -Infinite);

    AspirationWindow w(40, 10);
    ASSERT_LT(w.alpha, 40);
    ASSERT_GT(w.beta, 40);
    EXPECT_FALSE(w.failed(41)) << "inside: no new search";
    const int alpha = w.alpha, beta = w.beta, delta = w.delta;
    ASSERT_TRUE(w.failed(alpha - 7));  // low
    EXPECT_LE(w.alpha, alpha - 7 - delta);
    EXPECT_EQ(w.beta, (alpha + beta) / 2);
    EXPECT_GT(w.delta, delta);
    const int lowBeta = w.beta;
    ASSERT_TRUE(w.failed(lowBeta + 100));  // then high
    EXPECT_GE(w.beta, lowBeta + 100 + 1);
    // Scores never reach Infinite: the window stops at it.
    int searches = 0;
    while (w.beta < Infinite && w.failed(w.beta) && ++searches < 64) {
    }
    EXPECT_EQ(w.beta, Infinite) << "fails high to the full window";
    EXPECT_LT(searches, 64);
    AspirationWindow down(-40, 10);
    searches = 0;
    while (down.alpha > -Infinite && down.failed(down.alpha) && ++searches < 64) {
    }
    EXPECT_EQ(down.alpha, -Infinite) << "fails low to the full window";
}

// A mate first seen far past the last depth's score fails the window high, or low for
// the side that is mated, and the depth still reports it exactly.
TEST_F(GameSearchTest, AspirationWindowsFailingHighAndLowStillFindTheMate) {
    for (const char* fen : {"k7/8/8/4K3/8/8/8/7R w - - 0 1", "k7/8/8/4K3/8/8/8/7R b - - 0 1"}) {
        SCOPED_TRACE(fen);
        SetUp();
        board::Board b = play(fen, {});
        run(b, 14);
        const bool winning = fen[std::string(fen).find(' ') + 1] == 'w';
        int lastCp = 0, firstMateDepth = 0;
        for (const search::SearchInfo& info : infos()) {
            if (info.mateMoves == 0) {
                ASSERT_EQ(firstMateDepth, 0) << "a mate once found stays found";
                lastCp = info.score;
                EXPECT_GE(info.depth, 1);
            } else if (firstMateDepth == 0) {
                firstMateDepth = info.depth;
                EXPECT_EQ(info.mateMoves > 0, winning);
                EXPECT_EQ(info.bound, search::BoundExact);
            }
        }
        ASSERT_GT(firstMateDepth, search::game::aspirationMinDepth) << "the mate comes after a windowed depth";
        EXPECT_GT(std::abs(lastCp), 500) << "from a score far from a mate's";
        EXPECT_EQ(infos().back().mateMoves > 0, winning);
    }
}

// The clock runs out in the middle of a depth (the stop test's hook sets the stop
// time in the past once a given depth is done and some blocks of nodes later): the
// answer is the move of the last completed depth, or one that beat it there in full
// and is reported in a lower-bound line of the cut depth.
TEST_F(GameSearchTest, ACutShortSearchAnswersItsBestCompletedMove) {
    static int depthDone = 0, blocks = 0, cutAfterDepth = 0, cutAfterBlocks = 0;
    search::serveCommands = [] {
        if (depthDone >= cutAfterDepth && ++blocks == cutAfterBlocks)
            search::StopTime.store(search::nowMillis() - 1, std::memory_order_relaxed);
    };
    for (int depth : {4, 6, 8})
        for (int after : {1, 3, 9}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + ", blocks " + std::to_string(after));
            SetUp();
            depthDone = blocks = 0;
            cutAfterDepth = depth;
            cutAfterBlocks = after;
            board::Board b = play("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", {});
            search::SearchLimits limits;
            const search::SearchResult result = search::game::Run(b, limits, [](const search::SearchInfo& info) {
                keep(info);
                if (info.bound == search::BoundExact) depthDone = std::max(depthDone, info.depth);
            });
            search::StopTime.store(-1, std::memory_order_relaxed);
            ASSERT_FALSE(infos().empty());
            // Blocks of nodes are counted from the end of that depth: a small depth
            // may end inside them, so the cut comes at that depth or later.
            EXPECT_GE(result.completedDepth, depth);
            size_t lastExact = 0;
            for (size_t i = 0; i < infos().size(); ++i)
                if (infos()[i].bound == search::BoundExact) lastExact = i;
            EXPECT_EQ(infos()[lastExact].depth, result.completedDepth);
            const size_t answer = infos().size() - 1;
            if (answer != lastExact) {
                // A better move of the cut depth, searched in full.
                EXPECT_EQ(answer, lastExact + 1);
                EXPECT_EQ(infos()[answer].bound, search::BoundLower);
                EXPECT_EQ(infos()[answer].depth, result.completedDepth + 1);
            }
            ASSERT_FALSE(pvs()[answer].empty());
            EXPECT_EQ(result.bestMove.MoveToString(), pvs()[answer][0]);
            EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString()));
        }
    search::serveCommands = nullptr;
}

// A mate found through the table: the position two plies on, searched first, leaves
// its mate in the table; the search from two plies before counts it from its own root.
TEST_F(GameSearchTest, AMateFoundThroughATranspositionCountsFromTheRoot) {
    const std::string start = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
    board::Board later = play(start, {"c6b6", "a8b8"});
    run(later, 4);
    ASSERT_EQ(infos().back().mateMoves, 1);
    search::game::TableEntry entry;
    ASSERT_TRUE(search::game::probeTable(later.Hash, entry));
    EXPECT_EQ(entry.score, search::game::MateScore - 1) << "counted from the node";

    // The table is kept: the same position at ply 2 of this search.
    infos().clear();
    board::Board before = play(start, {});
    const search::SearchResult result = run(before, 4);
    EXPECT_EQ(infos().back().mateMoves, 2);
    EXPECT_EQ(result.bestMove.MoveToString(), "c6b6");
    // And from the mated side's view, one ply on.
    infos().clear();
    board::Board mated = play(start, {"c6b6"});
    run(mated, 4);
    EXPECT_EQ(infos().back().mateMoves, -1);
}

}  // namespace
