#include <atomic>
#include <chrono>
#include <thread>

#include "search/pvSearch.h"
#include "search/searchThreads.h"
#include "search/stop.h"
#include "search/transpositionTable.h"
#include "search_fixture.h"

using namespace board;
using namespace search;
using searchtest::FromFEN;
using searchtest::LegalMoves;

namespace {

// One reported line, with its own copy of the moves.
struct Line {
    SearchInfo info;
    std::vector<Move> pv;
};

std::vector<Line>& reported() {
    static std::vector<Line> lines;
    return lines;
}

void keepInfo(const SearchInfo& info) {
    Line line{info, std::vector<Move>(info.pv, info.pv + info.pvLength)};
    line.info.pv = nullptr;
    reported().push_back(line);
}

class RunSearchTest : public searchtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        reported().clear();
    }
};

SearchLimits depthLimit(int depth, int multiPV = 1) {
    SearchLimits limits;
    limits.maxDepth = depth;
    limits.multiPV = multiPV;
    return limits;
}

std::string text(const std::vector<Move>& moves) {
    std::string s;
    for (Move m : moves) {
        if (!s.empty()) s += ' ';
        s += m.MoveToString();
    }
    return s;
}

// Plays the line on a copy of b, each move checked against the legal moves there;
// returns the position at its end.
Board playLegalLine(const Board& b, const std::vector<Move>& line) {
    Board walk = b;
    walk.unMakeInfoIndex = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        bool legal = false;
        for (Move m : LegalMoves(walk)) legal = legal || m.SameMove(line[i]);
        EXPECT_TRUE(legal) << "move " << i + 1 << " of " << text(line);
        if (!legal) break;
        walk.MakeMove(line[i]);
    }
    return walk;
}

// The search hands the board back as it found it.
void expectUnchanged(const Board& b, const Board& before, const std::string& name) {
    EXPECT_EQ(b.Hash, before.Hash) << name;
    EXPECT_EQ(b.Castling, before.Castling) << name;
    EXPECT_EQ(b.Enpassant, before.Enpassant) << name;
    EXPECT_EQ(b.HalfmoveClock, before.HalfmoveClock) << name;
    EXPECT_EQ(b.WhiteToMove, before.WhiteToMove) << name;
    EXPECT_EQ(b.occupied, before.occupied) << name;
    EXPECT_EQ(b.unMakeInfoIndex, before.unMakeInfoIndex) << name;
    EXPECT_EQ(b.Ply, before.Ply) << name;
}

bool isCheckmate(const Board& b) {
    return LegalMoves(b).empty() && b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove);
}

std::vector<Line> linesOfDepth(int depth) {
    std::vector<Line> lines;
    for (const Line& l : reported())
        if (l.info.depth == depth) lines.push_back(l);
    return lines;
}

}  // namespace

TEST_F(RunSearchTest, OneLineSearchesExactlyAsTheDefaultDriver) {
    const char* fens[] = {
        StartFEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/7k/8/8/8/8/8/RR4K1 w - - 0 1",
    };
    for (const char* fen : fens) {
        clearSearchTables();
        searchtest::CapturedInfo().clear();
        Board classic = FromFEN(fen);
        classic.Nodes = 1000;  // as after the moves of a "position" command
        const SearchResult expected = RunIterations(classic, -1, 5, searchtest::KeepLine);

        clearSearchTables();
        reported().clear();
        Board b = FromFEN(fen);
        b.Nodes = 1000;
        const SearchResult result = RunSearch(b, depthLimit(5), keepInfo);

        EXPECT_EQ(b.Nodes, classic.Nodes) << fen;
        EXPECT_EQ(result.bestMove.MoveToString(), expected.bestMove.MoveToString()) << fen;
        EXPECT_EQ(result.score, expected.score) << fen;
        EXPECT_EQ(result.completedDepth, 5) << fen;
        ASSERT_EQ(reported().size(), searchtest::CapturedInfo().size()) << fen;
        for (size_t i = 0; i < reported().size(); ++i) {
            const std::string& line = searchtest::CapturedInfo()[i];
            const SearchInfo& info = reported()[i].info;
            EXPECT_EQ(std::to_string(info.totalNodes), searchtest::InfoField(line, "nodes")) << fen << ": " << line;
            EXPECT_EQ(info.nodes, info.totalNodes - 1000) << fen;
            ASSERT_FALSE(reported()[i].pv.empty()) << fen;
            EXPECT_EQ(reported()[i].pv[0].MoveToString(), searchtest::InfoField(line, "pv")) << fen << ": " << line;
        }
        EXPECT_EQ(b.Hash, FromFEN(fen).Hash) << fen;  // the board is back where it was
    }
}

TEST_F(RunSearchTest, ReportsMateDistanceFromTheRoot) {
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        int mateMoves;
    } cases[] = {
        {"mate in one", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 2, 1},
        {"mate in two", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 4, 2},
        {"mate in three", "8/7k/8/8/8/8/8/RR4K1 w - - 0 1", 6, 3},
        {"mated in one", "7k/R7/8/8/8/8/8/1R4K1 b - - 0 1", 3, -1},
        {"mated in three", "k7/7R/2K5/8/8/8/8/8 b - - 0 1", 7, -3},
    };
    for (const auto& c : cases) {
        // Moves before the root raise Ply, and with it every mate score.
        for (int16_t ply : {0, 37}) {
            clearSearchTables();
            reported().clear();
            Board b = FromFEN(c.fen);
            b.Ply = ply;
            const SearchResult result = RunSearch(b, depthLimit(c.depth), keepInfo);
            ASSERT_EQ(reported().size(), static_cast<size_t>(c.depth)) << c.name;
            const Line& last = reported().back();
            EXPECT_EQ(last.info.mateMoves, c.mateMoves) << c.name << " at ply " << ply << ", score " << last.info.score;
            EXPECT_EQ(last.info.bound, TTExact) << c.name;
            EXPECT_EQ(last.pv.front().MoveToString(), result.bestMove.MoveToString()) << c.name;
            // The line is the whole mate: move after legal move, ending in checkmate.
            const int plies = c.mateMoves > 0 ? 2 * c.mateMoves - 1 : -2 * c.mateMoves;
            EXPECT_EQ(last.pv.size(), static_cast<size_t>(plies)) << c.name << ": " << text(last.pv);
            EXPECT_TRUE(isCheckmate(playLegalLine(b, last.pv))) << c.name << ": " << text(last.pv);
            EXPECT_EQ(result.ponderMove.MoveToString(), last.pv.size() > 1 ? last.pv[1].MoveToString() : "a1a1");
        }
    }
}

TEST_F(RunSearchTest, MateMovesCountsFromTheRootsPly) {
    struct Case {
        int score, rootPly, moves;
    } cases[] = {
        {32699, 0, 1},  {32697, 0, 2},   {32695, 0, 3},  {-32698, 0, -1}, {-32696, 0, -2},
        {32689, 10, 1}, {-32688, 10, -1}, {-32690, 10, 0}, {-32700, 0, 0},  {0, 0, 0},
        {30000, 0, 0},  {-30000, 0, 0},  {250, 40, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mateMoves(static_cast<int16_t>(c.score), c.rootPly), c.moves) << c.score << " at ply " << c.rootPly;
}

TEST_F(RunSearchTest, RootWithoutLegalMoveReportsOneEmptyLine) {
    struct Case {
        const char* name;
        const char* fen;
        int16_t ply;
        int score;
    } cases[] = {
        {"checkmate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 0, -32700},
        {"checkmate later in the game", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 6, -32694},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 0},
    };
    for (const auto& c : cases) {
        for (int multiPV : {1, 3}) {
            clearSearchTables();
            reported().clear();
            Board b = FromFEN(c.fen);
            b.Ply = c.ply;
            const SearchResult result = RunSearch(b, depthLimit(20, multiPV), keepInfo);
            EXPECT_FALSE(result.hasLegalMove) << c.name;
            EXPECT_TRUE(result.bestMove.IsEmpty()) << c.name;
            EXPECT_EQ(result.completedDepth, 1) << c.name;
            ASSERT_EQ(reported().size(), 1u) << c.name;
            const SearchInfo& info = reported()[0].info;
            EXPECT_EQ(info.pvLength, 0) << c.name;
            EXPECT_EQ(info.score, c.score) << c.name;
            EXPECT_EQ(info.mateMoves, 0) << c.name;
            EXPECT_EQ(info.multiPV, 1) << c.name;
        }
    }
}

TEST_F(RunSearchTest, ReportsNodesTimeDepthsAndTable) {
    Board b = FromFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    b.Nodes = 5000;
    RunSearch(b, depthLimit(4), keepInfo);
    ASSERT_EQ(reported().size(), 4u);
    int64_t lastNodes = 0;
    for (const Line& line : reported()) {
        const SearchInfo& info = line.info;
        EXPECT_EQ(info.totalNodes, info.nodes + 5000);
        EXPECT_GT(info.nodes, lastNodes);
        lastNodes = info.nodes;
        EXPECT_GE(info.timeMs, 0);
        EXPECT_GE(info.hashfull, 0);
        EXPECT_LE(info.hashfull, 1000);
        // Captures run on below the nominal depth in this position.
        EXPECT_GT(info.selDepth, info.depth);
        EXPECT_LE(static_cast<int>(line.pv.size()), info.depth);
        EXPECT_GE(line.pv.size(), 1u);
        playLegalLine(b, line.pv);
    }
    EXPECT_EQ(b.Nodes, reported().back().info.totalNodes);
}

TEST_F(RunSearchTest, SeveralLinesPerDepth) {
    struct Case {
        const char* name;
        const char* fen;
        int depth, multiPV, lines;
        int mates;  // lines that must show mate in one
    } cases[] = {
        {"two mates in one and a third line", "6k1/5ppp/8/8/8/8/5PPP/2RR2K1 w - - 0 1", 3, 3, 3, 2},
        {"start position", StartFEN, 4, 4, 4, 0},
        {"fewer moves than lines", "7k/8/8/7q/8/8/p7/K7 w - - 0 1", 3, 5, 2, 0},
        {"en passant, castling and the clock", "r3k2r/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/R3K2R w KQkq f6 4 9", 3, 3, 3, 0},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        reported().clear();
        Board b = FromFEN(c.fen);
        const Board before = b;
        const SearchResult result = RunSearch(b, depthLimit(c.depth, c.multiPV), keepInfo);
        expectUnchanged(b, before, c.name);
        ASSERT_EQ(reported().size(), static_cast<size_t>(c.depth * c.lines)) << c.name;
        for (int depth = 1; depth <= c.depth; ++depth) {
            const std::vector<Line> lines = linesOfDepth(depth);
            ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines)) << c.name << " depth " << depth;
            for (int k = 0; k < c.lines; ++k) {
                EXPECT_EQ(lines[k].info.multiPV, k + 1) << c.name;
                ASSERT_FALSE(lines[k].pv.empty()) << c.name;
                playLegalLine(b, lines[k].pv);
                if (k > 0) {
                    EXPECT_GE(lines[k - 1].info.score, lines[k].info.score) << c.name << " depth " << depth;
                }
                for (int j = 0; j < k; ++j)
                    EXPECT_FALSE(lines[j].pv[0].SameMove(lines[k].pv[0])) << c.name << " depth " << depth;
            }
        }
        const std::vector<Line> last = linesOfDepth(c.depth);
        EXPECT_EQ(last[0].pv[0].MoveToString(), result.bestMove.MoveToString()) << c.name;
        for (int k = 0; k < c.lines; ++k)
            EXPECT_EQ(last[k].info.mateMoves == 1, k < c.mates) << c.name << " line " << k + 1 << " "
                                                                 << text(last[k].pv);
    }
}

TEST_F(RunSearchTest, SearchMovesRestrictTheRoot) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<const char*> searchMoves;
        int multiPV;
        std::vector<const char*> allowed;  // the moves the answer may be
    } cases[] = {
        {"a losing move on purpose", "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", {"d2d1"}, 1, {"d2d1"}},
        {"two quiet moves", StartFEN, {"a2a3", "h2h3"}, 1, {"a2a3", "h2h3"}},
        {"two quiet moves, three lines", StartFEN, {"a2a3", "h2h3"}, 3, {"a2a3", "h2h3"}},
        {"a move twice", StartFEN, {"g1f3", "g1f3"}, 2, {"g1f3"}},
        {"a move of the other side is ignored", StartFEN, {"e7e5", "e2e4"}, 1, {"e2e4"}},
        // Castling rights, an en-passant square and a halfmove clock to restore.
        {"en passant, castling and the clock",
         "r3k2r/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/R3K2R w KQkq f6 4 9",
         {"e5f6", "e1g1", "e5e6"},
         2,
         {"e5f6", "e1g1", "e5e6"}},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        reported().clear();
        Board b = FromFEN(c.fen);
        b.unMakeInfoIndex = 3;  // as after the moves of a "position" command
        const Board before = b;
        SearchLimits limits = depthLimit(3, c.multiPV);
        // Parsed on a copy: the search must not depend on what parsing leaves in b.
        Board parser = b;
        for (const char* move : c.searchMoves) limits.searchMoves.Push(ParseMove(parser, move));
        const SearchResult result = RunSearch(b, limits, keepInfo);
        auto allowed = [&](Move m) {
            for (const char* a : c.allowed)
                if (m.MoveToString() == a) return true;
            return false;
        };
        EXPECT_TRUE(allowed(result.bestMove)) << c.name << ": " << result.bestMove.MoveToString();
        const size_t lines = std::min<size_t>(c.multiPV, c.allowed.size());
        ASSERT_EQ(reported().size(), 3 * lines) << c.name;
        for (const Line& line : reported()) {
            ASSERT_FALSE(line.pv.empty()) << c.name;
            EXPECT_TRUE(allowed(line.pv[0])) << c.name << ": " << text(line.pv);
            EXPECT_EQ(line.info.bound, TTExact) << c.name;
            playLegalLine(b, line.pv);
        }
        expectUnchanged(b, before, c.name);
    }
}

TEST_F(RunSearchTest, SearchMovesWithoutALegalOneSearchesEverything) {
    Board b = FromFEN(StartFEN);
    SearchLimits limits = depthLimit(3);
    limits.searchMoves.Push(NewMove(Queen, A1, H8, None, None, QuietMoves));
    const SearchResult withGarbage = RunSearch(b, limits, nullptr);
    const int64_t nodes = b.Nodes;
    clearSearchTables();
    Board plain = FromFEN(StartFEN);
    const SearchResult expected = RunSearch(plain, depthLimit(3), nullptr);
    EXPECT_EQ(withGarbage.bestMove.MoveToString(), expected.bestMove.MoveToString());
    EXPECT_EQ(nodes, plain.Nodes);
}

TEST_F(RunSearchTest, NodeLimitEndsTheSearch) {
    for (int64_t limit : {1, 100, 3000, 20000}) {
        clearSearchTables();
        reported().clear();
        Board b = FromFEN("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
        b.Nodes = 777;  // counted from the search's start, not from zero
        SearchLimits limits;
        limits.nodes = limit;
        const SearchResult result = RunSearch(b, limits, keepInfo);
        EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString())) << limit;
        EXPECT_LT(result.completedDepth, MaxSearchDepth) << limit;
        // The stop comes at the first test at or past the limit; what follows is each
        // open node trying its remaining moves once, far fewer than one more block.
        EXPECT_GE(b.Nodes - 777, limit);
        EXPECT_LT(b.Nodes - 777, limit + 2048) << limit;
        // Completed depths lie within the limit; a line of the cut depth reports what
        // was searched up to the stop.
        for (const Line& line : reported())
            EXPECT_LE(line.info.nodes, line.info.bound == TTLowerBound ? limit + 2048 : limit);

        // The same limit gives the same search.
        clearSearchTables();
        Board again = FromFEN("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
        again.Nodes = 777;
        const SearchResult repeat = RunSearch(again, limits, nullptr);
        EXPECT_EQ(again.Nodes, b.Nodes) << limit;
        EXPECT_EQ(repeat.bestMove.MoveToString(), result.bestMove.MoveToString()) << limit;
        EXPECT_EQ(repeat.completedDepth, result.completedDepth) << limit;
    }
}

// Every root move loses. The capture Kxa2 is ordered first, and it is also the
// first legal move in generation order; Kb2 loses the pawn as well. Wherever the
// stop comes in depth 1, Kb2 is never searched to the end before it, so it must not
// take over with the 0 its stopped child returns.
TEST_F(RunSearchTest, InterruptedRootAnswersOnlyASearchedMove) {
    constexpr const char* fen = "7k/8/8/7q/8/8/p7/K7 w - - 0 1";
    int cut = 0;
    for (int64_t limit = 1; limit < 40; ++limit) {
        clearSearchTables();
        Board b = FromFEN(fen);
        SearchLimits limits;
        limits.nodes = limit;
        limits.maxDepth = 1;
        const SearchResult result = RunSearch(b, limits, nullptr);
        if (result.completedDepth > 0) break;
        ++cut;
        EXPECT_EQ(result.bestMove.MoveToString(), "a1a2") << "node limit " << limit;
    }
    EXPECT_GE(cut, 3);  // the stop came before, in and after Kxa2's search

    // The default dialect: the clock, read as the count enters the next block, has run out.
    for (int64_t nodes = 2040; nodes < 2048; ++nodes) {
        clearSearchTables();
        Board b = FromFEN(fen);
        b.Nodes = nodes;
        const std::vector<std::string> lines = searchtest::CaptureSearch(b, nowMillis() - 1000);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "bestmove  a1a2") << nodes;
    }
}

// With helper threads too: the stop ends every one of them.
TEST_F(RunSearchTest, StopAndPonderhitFromAnotherThread) {
    enum class Action { Stop, StopTimeNow };
    for (int threads : {1, 3}) {
        ASSERT_EQ(setSearchThreads(threads), threads);
        // Depth 3 is the first that splits among threads.
        const int stopAfter = threads > 1 ? 3 : 1;
        for (Action action : {Action::Stop, Action::StopTimeNow}) {
            SCOPED_TRACE(threads);
            clearSearchTables();
            static std::atomic<int> infos;
            infos = 0;
            Board b = FromFEN(StartFEN);
            prepareSearch();
            SearchResult result{};
            // No limit at all, as "go infinite" or "go ponder" starts it.
            std::thread worker([&] { result = RunSearch(b, SearchLimits{}, [](const SearchInfo&) { ++infos; }); });
            // Hang guard only: these depths end within milliseconds.
            for (int i = 0; i < 60000 && infos < stopAfter; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (action == Action::Stop) requestStop();
            else setStopTime(nowMillis());
            worker.join();
            waitForHelpers();  // returns at once: every helper is idle again
            EXPECT_GT(infos.load(), 0);
            EXPECT_GE(result.completedDepth, stopAfter);
            EXPECT_LT(result.completedDepth, MaxSearchDepth);
            EXPECT_TRUE(searchtest::IsLegalText(b, result.bestMove.MoveToString()));
            restartSearch();
        }
    }
    setSearchThreads(1);
}

TEST_F(RunSearchTest, PrepareSearchForgetsALateStop) {
    // A "stop" that comes after the last search ended ends the next one at once...
    Board b = FromFEN(StartFEN);
    requestStop();
    const SearchResult stopped = RunSearch(b, depthLimit(3), nullptr);
    EXPECT_EQ(stopped.completedDepth, 0);
    EXPECT_TRUE(searchtest::IsLegalText(b, stopped.bestMove.MoveToString()));
    restartSearch();
    // ...unless the front end prepares the search.
    requestStop();
    prepareSearch();
    const SearchResult fresh = RunSearch(b, depthLimit(3), nullptr);
    EXPECT_EQ(fresh.completedDepth, 3);
}

// A node limit that cuts depth d short after a later root move beat the first one
// in full: that move, depth d's best, answers instead of depth d - 1's, with one more
// line for it. Where depth d keeps d - 1's best, no move beat the first and the answer
// and the lines are those of depth d - 1.
TEST_F(RunSearchTest, CutDepthAnswersWithAMoveThatBeatTheFirst) {
    const struct {
        const char* fen;
        int depth;
        bool changes;  // whether depth's best differs from the one before
    } cases[] = {
        {"rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", 6, true},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, true},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 6, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.fen) + " depth " + std::to_string(c.depth);
        clearSearchTables();
        reported().clear();
        Board full = FromFEN(c.fen);
        const SearchResult whole = RunSearch(full, depthLimit(c.depth), keepInfo);
        const std::vector<Line> before = linesOfDepth(c.depth - 1), deepest = linesOfDepth(c.depth);
        ASSERT_EQ(before.size(), 1u) << name;
        ASSERT_EQ(deepest.size(), 1u) << name;
        ASSERT_EQ(!before[0].pv[0].SameMove(deepest[0].pv[0]), c.changes) << name << ": the fixture no longer holds";

        // Cut a few thousand nodes before depth d would end.
        clearSearchTables();
        reported().clear();
        Board b = FromFEN(c.fen);
        SearchLimits limits;
        limits.nodes = deepest[0].info.nodes - 3000;
        const SearchResult cut = RunSearch(b, limits, keepInfo);
        ASSERT_EQ(cut.completedDepth, c.depth - 1) << name;
        const Line& last = reported().back();
        if (c.changes) {
            EXPECT_EQ(cut.bestMove.MoveToString(), whole.bestMove.MoveToString()) << name;
            EXPECT_EQ(cut.score, whole.score) << name;
            EXPECT_EQ(last.info.depth, c.depth) << name;
            EXPECT_EQ(last.info.bound, TTLowerBound) << name;
            EXPECT_EQ(last.info.score, whole.score) << name;
            EXPECT_GE(last.info.nodes, limits.nodes) << name;
        } else {
            EXPECT_EQ(cut.bestMove.MoveToString(), before[0].pv[0].MoveToString()) << name;
            EXPECT_EQ(last.info.depth, c.depth - 1) << name;
            EXPECT_EQ(last.info.bound, TTExact) << name;
        }
        // The answer leads the last line, and its ponder move follows it there.
        ASSERT_GE(last.pv.size(), 2u) << name;
        EXPECT_TRUE(last.pv[0].SameMove(cut.bestMove)) << name;
        EXPECT_TRUE(last.pv[1].SameMove(cut.ponderMove)) << name;
        playLegalLine(b, last.pv);
    }
}

// Several lines answer with the last completed depth's line 1 however the next
// depth is cut: its first line is not its best until the others are searched too.
TEST_F(RunSearchTest, SeveralLinesCutShortAnswerTheCompletedDepth) {
    const char* fen = "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2";
    const int depth = 6;
    clearSearchTables();
    Board full = FromFEN(fen);
    RunSearch(full, depthLimit(depth, 2), keepInfo);
    const std::vector<Line> before = linesOfDepth(depth - 1), deepest = linesOfDepth(depth);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(deepest.size(), 2u);
    const int64_t from = before.back().info.nodes, to = deepest.front().info.nodes;
    ASSERT_LT(from, to);
    for (int step = 1; step < 16; ++step) {
        clearSearchTables();
        reported().clear();
        Board b = FromFEN(fen);
        SearchLimits limits = depthLimit(depth, 2);
        limits.nodes = from + (to - from) * step / 16;
        const std::string name = "nodes " + std::to_string(limits.nodes);
        const SearchResult cut = RunSearch(b, limits, keepInfo);
        ASSERT_EQ(cut.completedDepth, depth - 1) << name;
        EXPECT_EQ(cut.bestMove.MoveToString(), before[0].pv[0].MoveToString()) << name;
        EXPECT_EQ(reported().back().info.depth, depth - 1) << name;
        for (const Line& line : reported()) EXPECT_NE(line.info.bound, TTLowerBound) << name;
    }
}
