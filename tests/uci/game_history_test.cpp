// The game behind the standard dialect's position: which root moves draw by
// repetition or by the fifty-move rule, and what a clock search does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/init.h"
#include "board/parsers.h"
#include "engine_process.h"
#include "test_support.h"
#include "uci/gameHistory.h"
#include "uci/standardPosition.h"
#include "uci/uci.h"

namespace {

using uci_test::EngineProcess;
using Lines = std::vector<std::string>;

// Two bishops against a bare king, the kings stepping to and fro. From here
// "d6e6 d1e1 e6d6 e1d1 d6e6 d1e1 e6d6" reaches the first position below a second
// time, after which e1d1 would bring this one back a third time.
const std::string afterKingStep = "8/8/3k4/8/3BB3/8/8/3K4 b - - 0 1";
const std::string twoBishops = "8/8/3k4/8/3BB3/8/8/4K3 w - - 0 1";
const Lines toAThirdTime = {"d6e6", "d1e1", "e6d6", "e1d1", "d6e6", "d1e1", "e6d6"};

Lines texts(const board::MoveList& list) {
    Lines out;
    for (int i = 0; i < list.Index; ++i) out.push_back(list.List[i].MoveToString());
    std::sort(out.begin(), out.end());
    return out;
}

class GameHistory : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }

    // The draws of the position "position fen fen moves ..." sets up.
    static uci::RootDraws drawsAfter(const std::string& fen, const Lines& moves) {
        std::string line = "position fen " + fen;
        if (!moves.empty()) line += " moves " + uci_test::Join(moves);
        uci::handleStandardPosition(board::SplitFields(line));
        return uci::findRootDraws(uci::boardUCI, uci::standardGameKeys());
    }
};

TEST_F(GameHistory, DrawingRootMoves) {
    struct Case {
        const char* name;
        std::string fen;
        Lines moves;
        Lines immediate, offered;
    };
    const Case cases[] = {
        {"no history", twoBishops, {}, {}, {}},
        {"a move that repeats a position a third time", afterKingStep, toAThirdTime, {"e1d1"}, {}},
        // White's d1e1 repeats nothing itself, but lets Black's e6d6 bring the
        // position after "d1e1 e6d6" back a third time.
        {"a move after which the opponent repeats",
         twoBishops,
         {"e1d1", "d6e6", "d1e1", "e6d6", "e1d1", "d6e6"},
         {},
         {"d1e1"}},
        // A capture or a pawn move forgets what came before it.
        {"a pawn move in between",
         "8/8/3k4/8/3BB3/8/4P3/3K4 b - - 0 1",
         {"d6e6", "d1e1", "e6d6", "e2e3", "d6e6", "e1d1", "e6d6", "d1e1", "d6e6"},
         {},
         {}},
        // Ninety-nine plies without capture or pawn move: every move but the pawn's
        // ends the game (checked below).
        {"the fiftieth move", "8/8/3k4/8/3BB3/8/4P3/4K3 w - - 99 80", {}, {}, {}},
        // The mating move wins even on the fiftieth move (checked below).
        {"a mate on the fiftieth move", "k7/8/1K6/8/8/8/8/7R w - - 99 80", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uci::RootDraws draws = drawsAfter(c.fen, c.moves);
        if (std::string(c.name) == "the fiftieth move") {
            // Everything but the pawn's step (the bishop on e4 blocks the double step)
            // draws at once.
            const Lines immediate = texts(draws.immediate);
            EXPECT_EQ(immediate.size(), uci_test::LegalMoveTexts(c.fen).size() - 1);
            EXPECT_EQ(std::count(immediate.begin(), immediate.end(), "e2e3"), 0);
            // After a pawn move the clock starts again.
            EXPECT_TRUE(draws.offered.Index == 0) << uci_test::Join(texts(draws.offered));
            continue;
        }
        if (std::string(c.name) == "a mate on the fiftieth move") {
            const Lines immediate = texts(draws.immediate);
            EXPECT_EQ(immediate.size(), uci_test::LegalMoveTexts(c.fen).size() - 1);
            EXPECT_EQ(std::count(immediate.begin(), immediate.end(), "h1h8"), 0);
            continue;
        }
        EXPECT_EQ(texts(draws.immediate), c.immediate);
        EXPECT_EQ(texts(draws.offered), c.offered);
    }
}

// A double step that no pawn can answer leaves the same position as any other move.
TEST_F(GameHistory, AnEnPassantSquareNoPawnCanUseIsNoNewPosition) {
    board::Board withSquare{}, without{};
    withSquare.ParseFEN("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1");
    without.ParseFEN("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
    EXPECT_EQ(uci::repetitionKey(withSquare), uci::repetitionKey(without));
    board::Board takeable{};
    takeable.ParseFEN("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    board::Board notTaken{};
    notTaken.ParseFEN("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1");
    EXPECT_NE(uci::repetitionKey(takeable), uci::repetitionKey(notTaken));
}

// Through the engine, as an interface plays: the move that would draw is reported
// with score 0, and the side that is far ahead plays on with another legal move;
// the side far behind takes the draw.
TEST(GameHistoryProcess, ClockSearchesWeighTheDraw) {
    board::InitBoard();  // the legal moves below are generated here too
    struct Case {
        const char* name;
        std::string fen;
        Lines moves;
        std::string drawingMove;
        bool played;  // whether the drawing move is the answer
    };
    const Case cases[] = {
        {"two bishops up: no third repetition", afterKingStep, toAThirdTime, "e1d1", false},
        {"two bishops down: the third repetition",
         twoBishops,
         {"e1d1", "d6e6", "d1e1", "e6d6", "e1d1", "d6e6", "d1e1"},
         "e6d6",
         true},
    };
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    // Every root move's line is shown, the drawing one among them.
    ASSERT_TRUE(engine.SendLine("setoption name MultiPV value 64"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(engine.SendLine("ucinewgame"));
        ASSERT_TRUE(engine.SendLine("position fen " + c.fen + " moves " + uci_test::Join(c.moves)));
        // A clock search held to a depth, so that its first answer does not depend on
        // the machine's speed.
        ASSERT_TRUE(engine.SendLine("go wtime 60000 btime 60000 depth 5"));
        const Lines lines = engine.ReadUntil([](const std::string& line) { return line.rfind("bestmove", 0) == 0; });
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back();
        ASSERT_EQ(last.rfind("bestmove ", 0), 0u) << last;
        const std::string move = board::SplitFields(last)[1];
        EXPECT_TRUE(uci_test::LegalMoveTexts(c.fen, c.moves).count(move)) << last;
        EXPECT_EQ(move == c.drawingMove, c.played) << last;
        bool drawShown = false;
        for (const std::string& line : lines) {
            const size_t pv = line.find(" pv ");
            if (pv == std::string::npos || line.compare(pv + 4, 4, c.drawingMove) != 0) continue;
            EXPECT_NE(line.find(" score cp 0 "), std::string::npos) << line;
            drawShown = true;
        }
        EXPECT_TRUE(drawShown);
    }
    ASSERT_TRUE(engine.SendLine("quit"));
    EXPECT_TRUE(engine.WaitExit().has_value());
}

}  // namespace
