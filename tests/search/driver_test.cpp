#include <functional>
#include <thread>

#include "search/counterMoves.h"
#include "search/historyMoves.h"
#include "search/killerMoves.h"
#include "search/stop.h"
#include "search/transpositionTable.h"
#include "search_fixture.h"

using namespace board;
using namespace search;
using searchtest::CapturedInfo;
using searchtest::CaptureSearch;
using searchtest::FromFEN;
using searchtest::InfoField;
using searchtest::IsLegalText;
using searchtest::LegalTexts;
using searchtest::Words;

namespace {

class SearchDriver : public searchtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        CapturedInfo().clear();
    }
};

constexpr const char* foolsMate = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
constexpr const char* freeQueen = "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1";

// A generous stop time: these tests never depend on how fast the machine is.
int64_t inSeconds(int seconds) { return nowMillis() + 1000LL * seconds; }

// "bestmove", then the move text after two spaces.
std::string bestMoveText(const std::string& line) {
    const std::string prefix = "bestmove  ";
    EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    return line.substr(prefix.size());
}

void expectInfoLine(const std::string& line, int depth) {
    const auto w = Words(line);
    ASSERT_EQ(w.size(), 12u) << line;
    EXPECT_EQ(w[0], "info");
    EXPECT_EQ(w[1], "depth");
    EXPECT_EQ(w[2], std::to_string(depth)) << line;
    EXPECT_EQ(w[3], "score");
    EXPECT_TRUE(w[4] == "cp" || w[4] == "lowerbound" || w[4] == "upperbound") << line;
    EXPECT_EQ(w[6], "nodes");
    EXPECT_EQ(w[8], "time");
    EXPECT_EQ(w[10], "pv");
}

// Knights hop out and back: Nf3 Nf6 Ng1 Ng8 and again, plies times.
Board shuffledKnights(int plies) {
    Board b = FromFEN("4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < plies; ++i) {
        const Move m = ParseMove(b, cycle[i % 4]);
        EXPECT_FALSE(m.IsEmpty()) << i;
        b.MakeMove(m);
    }
    EXPECT_EQ(b.unMakeInfoIndex, plies);
    return b;
}

}  // namespace

TEST_F(SearchDriver, FindsTheObviousMove) {
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        const char* best;
        int seenFrom;  // the first depth that sees it
    } cases[] = {
        {"mate in one", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3, "d1d8", 2},
        {"free queen", freeQueen, 3, "d2d5", 1},
        {"black takes the free queen", "4k3/8/8/3r4/8/8/3Q4/4K3 b - - 0 1", 4, "d5d2", 1},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        CapturedInfo().clear();
        Board b = FromFEN(c.fen);
        const SearchResult result = RunIterations(b, -1, c.depth, searchtest::KeepLine);
        EXPECT_EQ(result.bestMove.MoveToString(), c.best) << c.name;
        EXPECT_EQ(result.completedDepth, c.depth) << c.name;
        ASSERT_EQ(CapturedInfo().size(), static_cast<size_t>(c.depth)) << c.name;
        for (int d = 1; d <= c.depth; ++d) {
            expectInfoLine(CapturedInfo()[d - 1], d);
            if (d < c.seenFrom) continue;
            EXPECT_EQ(InfoField(CapturedInfo()[d - 1], "pv"), c.best) << c.name << " depth " << d;
        }
        EXPECT_EQ(BestMoveLine(result), std::string("bestmove  ") + c.best);
    }
}

TEST_F(SearchDriver, MateScoreFromDepthTwo) {
    Board b = FromFEN("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    RunIterations(b, -1, 3, searchtest::KeepLine);
    ASSERT_EQ(CapturedInfo().size(), 3u);
    EXPECT_EQ(InfoField(CapturedInfo()[1], "cp"), "32699");
    EXPECT_EQ(InfoField(CapturedInfo()[2], "cp"), "32699");
    // The node count keeps growing from line to line.
    EXPECT_LT(std::stoll(InfoField(CapturedInfo()[0], "nodes")), std::stoll(InfoField(CapturedInfo()[2], "nodes")));
}

TEST_F(SearchDriver, NoLegalMoveAnswers0000) {
    struct Case {
        const char* name;
        const char* fen;
        int ply;
        const char* score;
    } cases[] = {
        {"checkmate", foolsMate, 0, "-32700"},
        {"checkmate later in the game", foolsMate, 6, "-32694"},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, "0"},
        {"empty board", "8/8/8/8/8/8/8/8 w - - 0 1", 0, "0"},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        CapturedInfo().clear();
        Board b = FromFEN(c.fen);
        b.Ply = static_cast<int16_t>(c.ply);
        const SearchResult result = RunIterations(b, inSeconds(60), 24, searchtest::KeepLine);
        EXPECT_FALSE(result.hasLegalMove) << c.name;
        EXPECT_EQ(BestMoveLine(result), "bestmove  0000") << c.name;
        // Deeper iterations could only repeat the first: it is the last.
        ASSERT_EQ(CapturedInfo().size(), 1u) << c.name;
        const std::string& line = CapturedInfo()[0];
        expectInfoLine(line, 1);
        EXPECT_EQ(InfoField(line, "score"), "cp") << line;
        EXPECT_EQ(InfoField(line, "cp"), c.score) << line;
        EXPECT_EQ(InfoField(line, "pv"), "0000") << line;
    }
}

TEST_F(SearchDriver, DepthLoopEndsAt254) {
    // One legal move, and it mates: every iteration is over at once, and only the
    // depth limit ends the search.
    Board b = FromFEN("7k/7r/6QK/8/8/6q1/8/8 w - - 0 1");
    const std::vector<std::string> lines = CaptureSearch(b, inSeconds(600));
    ASSERT_EQ(lines.size(), 255u);
    for (int d = 1; d <= 254; ++d) expectInfoLine(lines[d - 1], d);
    EXPECT_EQ(InfoField(lines[253], "pv"), "g6h7");
    EXPECT_EQ(lines.back(), "bestmove  g6h7");
}

TEST_F(SearchDriver, ExpiredBudgetStillAnswersALegalMove) {
    struct Case {
        const char* name;
        const char* fen;
        int64_t nodes;
        const char* best;  // "" when any legal move will do
    } cases[] = {
        // The clock is first read once the count enters the next block of 2048, here in
        // the first searched move's child: that move answers.
        {"interrupted root keeps its first move", StartFEN, 2047, "a2a3"},
        {"interrupted root keeps its first move, a capture", freeQueen, 2046, "d2d5"},
        // Iterations may complete before the count reaches the next block.
        {"some iterations first", StartFEN, 0, ""},
        {"some iterations first, free queen", freeQueen, 7, ""},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        Board b = FromFEN(c.fen);
        b.Nodes = c.nodes;
        const std::vector<std::string> lines = CaptureSearch(b, nowMillis() - 1000);
        ASSERT_FALSE(lines.empty()) << c.name;
        const std::string best = bestMoveText(lines.back());
        EXPECT_TRUE(IsLegalText(b, best)) << c.name << ": " << best;
        if (*c.best) {
            EXPECT_EQ(best, c.best) << c.name;
            EXPECT_EQ(lines.size(), 1u) << c.name;
        }
        for (size_t i = 0; i + 1 < lines.size(); ++i) expectInfoLine(lines[i], static_cast<int>(i) + 1);
    }
}

TEST_F(SearchDriver, CollidingRootSlotDoesNotLeak) {
    struct Case {
        const char* name;
        Move planted;
        uint8_t flag;
    } cases[] = {
        {"a move the root does not have", NewMove(Queen, A1, H8, None, None, QuietMoves), TTLowerBound},
        {"a move the root also has", NewMove(Rook, D2, D1, None, None, QuietMoves), TTUpperBound},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        CapturedInfo().clear();
        Board b = FromFEN(freeQueen);
        const uint64_t other = b.Hash >= ttSize ? b.Hash - ttSize : b.Hash + ttSize;
        // A higher age: the root's own store into this slot is refused.
        recordHash(other, 0, 0, c.flag, c.planted, 255);
        const SearchResult result = RunIterations(b, -1, 3, searchtest::KeepLine);
        EXPECT_EQ(ttSlot(b.Hash).Hash, other) << c.name;  // the slot was never the root's
        EXPECT_EQ(result.bestMove.MoveToString(), "d2d5") << c.name;
        ASSERT_EQ(CapturedInfo().size(), 3u) << c.name;
        for (const std::string& line : CapturedInfo()) {
            EXPECT_EQ(InfoField(line, "pv"), "d2d5") << c.name << ": " << line;
            EXPECT_EQ(InfoField(line, "score"), "cp") << c.name << ": " << line;
        }
    }
}

TEST_F(SearchDriver, StopsDeepeningBeforeTheStackRunsFull) {
    // Four pieces: depth d fits while plies + d + 4 + 2 <= 400.
    struct Case {
        int plies, maxDepth, completed;
    } cases[] = {
        {0, 5, 5}, {388, 20, 6}, {390, 10, 4}, {393, 10, 1}, {394, 10, 0}, {399, 10, 0}, {400, 10, 0},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        CapturedInfo().clear();
        Board b = shuffledKnights(c.plies);
        const Board before = b;
        const SearchResult result = RunIterations(b, -1, c.maxDepth, searchtest::KeepLine);
        EXPECT_EQ(result.completedDepth, c.completed) << c.plies;
        EXPECT_EQ(CapturedInfo().size(), static_cast<size_t>(c.completed)) << c.plies;
        EXPECT_TRUE(IsLegalText(b, result.bestMove.MoveToString())) << c.plies;
        if (c.completed == 0) {
            EXPECT_EQ(result.bestMove.MoveToString(), LegalTexts(b).front()) << c.plies;
        }
        EXPECT_EQ(b.unMakeInfoIndex, before.unMakeInfoIndex);
        EXPECT_EQ(b.Hash, before.Hash);
        EXPECT_EQ(b.Ply, before.Ply);
    }
}

TEST_F(SearchDriver, TacticalSearchAtTheTopOfTheStack) {
    // Thirty-two pieces and captures everywhere: quiescence and exchange evaluation run
    // right up to the stack's end. 363 plies leave room for depth 3 (363 + 3 + 32 + 2 = 400).
    Board b = FromFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const char* cycle[] = {"c3b1", "b6c8", "b1c3", "c8b6"};
    for (int i = 0; i < 363; ++i) b.MakeMove(ParseMove(b, cycle[i % 4]));
    ASSERT_EQ(b.unMakeInfoIndex, 363);
    const Board before = b;
    const SearchResult result = RunIterations(b, -1, 10, searchtest::KeepLine);
    EXPECT_EQ(result.completedDepth, 3);
    EXPECT_TRUE(IsLegalText(b, result.bestMove.MoveToString())) << result.bestMove.MoveToString();
    EXPECT_EQ(b.Hash, before.Hash);
    EXPECT_EQ(b.unMakeInfoIndex, before.unMakeInfoIndex);
}

TEST_F(SearchDriver, FullStackStillAnswers) {
    for (int plies : {396, 400}) {
        Board b = shuffledKnights(plies);
        const std::vector<std::string> lines = CaptureSearch(b, inSeconds(30));
        ASSERT_EQ(lines.size(), 1u) << plies;
        EXPECT_EQ(bestMoveText(lines[0]), LegalTexts(b).front()) << plies;
    }
}

TEST_F(SearchDriver, ImpossiblePositionsAnswer) {
    const char* fens[] = {
        "8/8/8/3q4/8/8/3R4/8 w - - 0 1",                                  // no kings
        "4k3/8/8/3q4/8/8/3R4/8 w - - 0 1",                                // White has no king
        "4k3/8/8/3q4/8/8/3R4/8 b - - 0 1",                                // ... and Black can take everything
        "8/8/8/8/8/8/8/8 b - - 0 1",                                      // empty board
        "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",          // 218 moves
        "qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1",         // 60 queens
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ/qqqqkqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq w - - 0 1",
        // 33 ranks: the last one wraps onto the first, so a8 holds a king and a queen.
        "K7/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/qk6 w - - 0 1",
    };
    for (const char* fen : fens) {
        clearSearchTables();
        Board b = FromFEN(fen);
        const Board before = b;
        const std::vector<std::string> lines = CaptureSearch(b, nowMillis() + 200);
        ASSERT_FALSE(lines.empty()) << fen;
        const std::string best = bestMoveText(lines.back());
        const std::vector<std::string> legal = LegalTexts(b);
        if (legal.empty()) {
            EXPECT_EQ(best, "0000") << fen;
        } else {
            EXPECT_TRUE(IsLegalText(b, best)) << fen << ": " << best;
        }
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            expectInfoLine(lines[i], static_cast<int>(i) + 1);
            const std::string pv = InfoField(lines[i], "pv");
            EXPECT_TRUE(legal.empty() ? pv == "0000" : IsLegalText(b, pv)) << fen << ": " << lines[i];
        }
        EXPECT_EQ(b.Hash, before.Hash) << fen;
        EXPECT_EQ(b.unMakeInfoIndex, before.unMakeInfoIndex) << fen;
        EXPECT_EQ(b.occupied, before.occupied) << fen;
    }
}

TEST_F(SearchDriver, TimedSearchReportsAndResets) {
    Board b = FromFEN(StartFEN);
    b.Ply = 100;  // beyond the killer plies: the search neither reads nor writes them
    const Move killer = NewMove(Knight, B1, C3, None, None, QuietMoves);
    killerMoves[0][0] = killer;
    putAwayKillerMoves();  // as an earlier search leaves its killers
    const std::vector<std::string> lines = CaptureSearch(b, nowMillis() + 150);
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        expectInfoLine(lines[i], static_cast<int>(i) + 1);
        EXPECT_TRUE(IsLegalText(b, InfoField(lines[i], "pv"))) << lines[i];
    }
    EXPECT_TRUE(IsLegalText(b, bestMoveText(lines.back()))) << lines.back();
    if (lines.size() > 1) {
        EXPECT_EQ(bestMoveText(lines.back()), InfoField(lines[lines.size() - 2], "pv"));
    }

    // The reset: stop state, table, history and counter moves; the killers stay.
    EXPECT_FALSE(Stopped);
    EXPECT_EQ(StopTime, -1);
    EXPECT_NE(ttSlot(b.Hash).Hash, b.Hash);
    EXPECT_TRUE(GetBestMove(b.Hash).IsEmpty());
    for (auto& colour : historyMoves)
        for (auto& piece : colour)
            for (uint8_t h : piece) ASSERT_EQ(h, 0);
    for (auto& colour : counterMoves)
        for (auto& piece : colour)
            for (Move m : piece) ASSERT_TRUE(m.IsEmpty());
    EXPECT_EQ(killerMoves[0][0].Value, killer.Value);
}

TEST_F(SearchDriver, TimeIsCheckedAfterEveryIteration) {
    // Black has nothing to move: every iteration adds a handful of nodes, so the
    // node count alone would not reach the next clock reading for some 200 depths.
    Board b = FromFEN("KKK1QN1KB1/8/8/8/8/8/8/8 w - - 0 1");
    const std::vector<std::string> lines = CaptureSearch(b, nowMillis() - 1000);
    ASSERT_EQ(lines.size(), 2u);
    expectInfoLine(lines[0], 1);
    EXPECT_TRUE(IsLegalText(b, bestMoveText(lines.back()))) << lines.back();
}

// Every search of a game runs on a thread of its own, yet the killers one search
// leaves order the next, as when all of them ran on one thread; a new game (the
// tables cleared) forgets them. Both drivers, so both dialects.
TEST_F(SearchDriver, KillersOutliveTheSearchThread) {
    const char* first = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* second = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    using Driver = std::function<void(Board&)>;
    const struct {
        const char* name;
        Driver search;
    } drivers[] = {
        {"the default dialect's", [](Board& b) { RunIterations(b, -1, 5, nullptr); }},
        {"the standard dialect's",
         [](Board& b) {
             SearchLimits limits;
             limits.maxDepth = 5;
             RunSearch(b, limits, nullptr);
         }},
    };
    for (const auto& driver : drivers) {
        // As the worker does: search, then reset for the next search.
        auto searchOn = [&](const char* fen) {
            Board b = FromFEN(fen);
            driver.search(b);
            restartSearch();
            return b.Nodes;
        };
        auto onItsOwnThread = [&](const char* fen) {
            int64_t nodes = 0;
            std::thread([&] { nodes = searchOn(fen); }).join();
            return nodes;
        };

        clearSearchTables();
        searchOn(first);
        const int64_t oneThread = searchOn(second);
        clearSearchTables();
        const int64_t fresh = searchOn(second);
        ASSERT_NE(oneThread, fresh) << driver.name << ": the first search's killers no longer change the second";

        clearSearchTables();
        onItsOwnThread(first);
        EXPECT_EQ(onItsOwnThread(second), oneThread) << driver.name;
        clearSearchTables();
        EXPECT_EQ(onItsOwnThread(second), fresh) << driver.name;
    }
}
