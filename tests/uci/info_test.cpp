// The standard dialect's report lines, formatted from what the search hands over.
#include <gtest/gtest.h>

#include <string>

#include "board/init.h"
#include "board/parsers.h"
#include "search/transpositionTable.h"
#include "uci/info.h"

namespace {

class UciInfoLines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }

    // A move's text is read against a position, so each move needs the FEN of the board it is
    // played on; e7e5 below therefore gets the board after e2e4.
    static board::Move move(const std::string& fen, const char* text) {
        board::Board b{};
        b.ParseFEN(fen);
        return board::ParseMove(b, text);
    }
};

TEST_F(UciInfoLines, InfoTable) {
    const std::string start = board::StartFEN;
    const board::Move pv[] = {move(start, "e2e4"),
                              move("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5")};
    struct Case {
        const char* name;
        search::SearchInfo info;
        // The line number is 2 in each row's info; this flag alone decides whether "multipv 2" is
        // printed.
        bool withMultiPV;
        std::string expected;
    };
    // Fills the fields the rows do not vary with fixed values, and keeps seldepth 3 above depth so
    // that mixing up the two shows. pvLength says how many of the two pv moves are printed; with 0
    // the word "pv" goes as well.
    auto info = [&](int depth, int16_t score, int mate, uint8_t bound, int64_t nodes, int64_t time, int pvLength) {
        search::SearchInfo i;
        i.depth = depth;
        i.selDepth = depth + 3;
        i.multiPV = 2;
        i.score = score;
        i.mateMoves = mate;
        i.bound = bound;
        // Printing this count by mistake would show 6000 nodes in the first row instead of 5000.
        i.totalNodes = nodes + 1000;  // the board's count is not this search's
        i.nodes = nodes;
        i.timeMs = time;
        i.hashfull = 17;
        i.pv = pv;
        i.pvLength = pvLength;
        return i;
    };
    // nps is nodes * 1000 / time: 5000 nodes in 250 ms give 20000. A time of 0 counts as 1 ms for
    // the division, so 20 nodes also give 20000, but it is still printed as 0. A mateMoves other
    // than 0 replaces the centipawn score. A mated root has no moves to count and prints "mate 0",
    // while -29000 with a move to play stays "cp".
    const Case cases[] = {
        {"plain line", info(5, 31, 0, search::TTExact, 5000, 250, 2), false,
         "info depth 5 seldepth 8 score cp 31 nodes 5000 nps 20000 hashfull 17 time 250 pv e2e4 e7e5"},
        {"with its line number", info(5, 31, 0, search::TTExact, 5000, 250, 1), true,
         "info depth 5 seldepth 8 multipv 2 score cp 31 nodes 5000 nps 20000 hashfull 17 time 250 pv e2e4"},
        {"negative score, lower bound", info(3, -120, 0, search::TTLowerBound, 10, 1, 1), false,
         "info depth 3 seldepth 6 score cp -120 lowerbound nodes 10 nps 10000 hashfull 17 time 1 pv e2e4"},
        {"upper bound", info(3, 7, 0, search::TTUpperBound, 10, 1, 1), false,
         "info depth 3 seldepth 6 score cp 7 upperbound nodes 10 nps 10000 hashfull 17 time 1 pv e2e4"},
        {"mating", info(4, 32697, 2, search::TTExact, 900, 3, 2), false,
         "info depth 4 seldepth 7 score mate 2 nodes 900 nps 300000 hashfull 17 time 3 pv e2e4 e7e5"},
        {"mated", info(4, -32698, -1, search::TTExact, 900, 3, 2), false,
         "info depth 4 seldepth 7 score mate -1 nodes 900 nps 300000 hashfull 17 time 3 pv e2e4 e7e5"},
        {"no time passed: nps over one millisecond", info(1, 0, 0, search::TTExact, 20, 0, 1), false,
         "info depth 1 seldepth 4 score cp 0 nodes 20 nps 20000 hashfull 17 time 0 pv e2e4"},
        {"stalemated root: no pv", info(1, 0, 0, search::TTExact, 1, 0, 0), false,
         "info depth 1 seldepth 4 score cp 0 nodes 1 nps 1000 hashfull 17 time 0"},
        {"mated root", info(1, -32700, 0, search::TTExact, 1, 0, 0), false,
         "info depth 1 seldepth 4 score mate 0 nodes 1 nps 1000 hashfull 17 time 0"},
        {"a losing score with moves stays in centipawns", info(2, -29000, 0, search::TTExact, 1, 0, 1), false,
         "info depth 2 seldepth 5 score cp -29000 nodes 1 nps 1000 hashfull 17 time 0 pv e2e4"},
    };
    for (const auto& c : cases) EXPECT_EQ(uci::formatInfo(c.info, c.withMultiPV), c.expected) << c.name;
}

TEST_F(UciInfoLines, BestmoveTable) {
    const board::Move e4 = move(board::StartFEN, "e2e4");
    const board::Move e5 = move("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5");
    const board::Move promotion = move("8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8n");
    struct Case {
        board::Move best;
        board::Move ponder;
        // Outranks the moves: the last row sets both best and ponder and still expects 0000.
        bool hasLegalMove;
        std::string expected;
    };
    // An empty ponder move leaves out the word "ponder" too, and a promotion keeps its piece
    // letter, as in a7a8n.
    const Case cases[] = {
        {e4, e5, true, "bestmove e2e4 ponder e7e5"},
        {e4, board::Move{}, true, "bestmove e2e4"},
        {promotion, board::Move{}, true, "bestmove a7a8n"},
        {board::Move{}, board::Move{}, false, "bestmove 0000"},
        {e4, e5, false, "bestmove 0000"},
    };
    for (const auto& c : cases) {
        search::SearchResult result{};
        result.bestMove = c.best;
        result.ponderMove = c.ponder;
        result.hasLegalMove = c.hasLegalMove;
        EXPECT_EQ(uci::formatBestmove(result), c.expected);
    }
}

}  // namespace
