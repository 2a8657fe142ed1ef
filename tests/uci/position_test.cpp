// "position" and "ucinewgame" on the front end's board, compared with boards built
// directly with the board package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/init.h"
#include "board/parsers.h"
#include "test_support.h"
#include "uci/go.h"
#include "uci/newGame.h"
#include "uci/position.h"
#include "uci/uci.h"

namespace {

using uci_test::Join;
using uci_test::KnightShuffle;
using uci_test::StdoutCapture;

const std::string startFEN = board::StartFEN;
const std::string notFound = board::MoveNotFoundError;

// A board set up the way "position" is described: cleared, read from FEN (errors
// ignored), then the moves played.
board::Board reference(const std::string& fen, const std::vector<std::string>& moves) {
    // The braces zero the board first, so whatever ParseFEN leaves unset when it gives up on a bad
    // FEN is zero rather than garbage, and the expected board is the same on each run.
    board::Board b{};
    b.ParseFEN(fen);
    for (const std::string& text : moves) {
        // Each text is read against the position reached so far, so parsing and playing must
        // alternate. An empty move means the text names no move there. ADD_FAILURE is used because
        // the ASSERT macros return without a value and so do not compile in a function that
        // returns a board.
        const board::Move m = board::ParseMove(b, text);
        if (m.IsEmpty()) ADD_FAILURE() << "reference cannot play " << text;
        b.MakeMove(m);
    }
    return b;
}

// The position itself, without the counters and the stack.
void expectSamePosition(const board::Board& got, const board::Board& want, const std::string& context) {
    // The bitboards and the three occupancy sets below are separate fields, so both are compared:
    // a move that updated only one of them would show up here.
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 7; ++p)
            EXPECT_EQ(got.Bitboards[c][p], want.Bitboards[c][p]) << context << " colour " << c << " piece " << p;
    EXPECT_EQ(got.WhiteToMove, want.WhiteToMove) << context;
    EXPECT_EQ(got.Enpassant, want.Enpassant) << context;
    EXPECT_EQ(got.Castling, want.Castling) << context;
    EXPECT_EQ(got.Hash, want.Hash) << context;
    EXPECT_EQ(got.friends, want.friends) << context;
    EXPECT_EQ(got.enemies, want.enemies) << context;
    EXPECT_EQ(got.occupied, want.occupied) << context;
}

// Adds the counters to the position check. Only the stack's index is compared, not its records;
// UnmakeStackKeepsOneRecordPerGameMove looks at those.
void expectSameBoard(const board::Board& got, const board::Board& want, const std::string& context) {
    expectSamePosition(got, want, context);
    EXPECT_EQ(got.HalfmoveClock, want.HalfmoveClock) << context;
    EXPECT_EQ(got.Ply, want.Ply) << context;
    EXPECT_EQ(got.Nodes, want.Nodes) << context;
    EXPECT_EQ(got.unMakeInfoIndex, want.unMakeInfoIndex) << context;
}

// Feeds one whole command line to the handler and returns the lines it printed. The real result is
// the side effect on uci::boardUCI, which keeps its state from one call to the next.
std::vector<std::string> runPosition(const std::string& line) {
    StdoutCapture capture;
    uci::handlePosition(board::SplitFields(line));
    return capture.Finish();
}

// The board package is initialised once for the whole suite, but uci::boardUCI is not reset
// between tests. Each test therefore starts with a position command of its own and must not count
// on what an earlier one left.
class UciPosition : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }
};

// One command line with the lines it should print and the board it should leave. The moves are
// those expected to be played, which can be fewer than the line names.
struct PositionCase {
    const char* name;
    std::string line;
    std::vector<std::string> output;
    // The expected board: reference(fen, moves). "previous" stands for the position
    // set before the line, "position startpos moves e2e4".
    std::string fen;
    std::vector<std::string> moves;
};

// A marker, not a FEN: the loop in Table compares the fen field with it and never parses it.
const std::string previous = "previous";
// Kings and rooks stand at home with nothing between them and all four castling rights, so e1g1
// and then e8c8 can both be played. The clocks 3 and 20 differ from the start position's, so a FEN
// whose last fields were dropped would be noticed.
const std::string sixFieldFEN = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 20";
const std::string promotionFEN = "8/P6k/8/8/8/8/8/K7 w - - 0 1";
const std::string badClockFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - x 1";
// Every square holds a white queen and there are no kings, yet the FEN names e3 as the en passant
// square. The handler must get through this and merely refuse e2e4, as the target square is taken
// by a queen of the same side.
const std::string queensFEN = "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ w KQkq e3 0 1";

TEST_F(UciPosition, Table) {
    // The rows pin down that words are taken by place. After fen come six words, whatever they
    // are: "w KQkq - 3" leaves only five and is refused, while "w KQkq - moves e1g1" makes up six,
    // so "moves" and "e1g1" are taken as the clocks and no move is played. Likewise "startpos e2e4
    // moves e7e5" plays nothing, because "moves" is not the word right after startpos.
    const PositionCase cases[] = {
        {"start position", "position startpos", {}, startFEN, {}},
        {"start position and moves", "position startpos moves e2e4 e7e5", {}, startFEN, {"e2e4", "e7e5"}},
        {"moves word with no moves", "position startpos moves", {}, startFEN, {}},
        {"moves without the moves word", "position startpos e2e4", {}, startFEN, {}},
        {"words after startpos are no moves word", "position startpos e2e4 moves e7e5", {}, startFEN, {}},
        {"fen", "position fen " + sixFieldFEN, {}, sixFieldFEN, {}},
        {"fen and a move", "position fen " + sixFieldFEN + " moves e1g1", {}, sixFieldFEN, {"e1g1"}},
        {"fen and both castlings",
         "position fen " + sixFieldFEN + " moves e1g1 e8c8",
         {},
         sixFieldFEN,
         {"e1g1", "e8c8"}},
        {"fen then a word that is not moves", "position fen " + sixFieldFEN + " e1g1", {}, sixFieldFEN, {}},
        {"fen of five fields",
         "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3",
         {"Error: Invalid FEN string for position command"},
         previous,
         {}},
        {"fen of five fields then moves",
         "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1",
         {},
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1",
         {}},
        {"missing parameters", "position", {"Error: Missing parameters for position command"}, previous, {}},
        {"unknown second word", "position bogus", {"Error: Invalid parameters for position command"}, previous, {}},
        {"second word is case-sensitive",
         "position Startpos",
         {"Error: Invalid parameters for position command"},
         previous,
         {}},
        {"unknown second word, moves still played",
         "position bogus moves e7e5",
         {"Error: Invalid parameters for position command"},
         previous,
         {"e7e5"}},
        {"unknown move keeps the moves before it",
         "position startpos moves e2e4 e2e5 e7e5",
         {notFound + " e2e5"},
         startFEN,
         {"e2e4"}},
        {"unknown first move", "position startpos moves xyz e2e4", {notFound + " xyz"}, startFEN, {}},
        {"null move text", "position startpos moves 0000", {notFound + " 0000"}, startFEN, {}},
        {"move of the side not to move", "position startpos moves e7e5", {notFound + " e7e5"}, startFEN, {}},
        {"promotion without its letter",
         "position fen " + promotionFEN + " moves a7a8",
         {notFound + " a7a8"},
         promotionFEN,
         {}},
        {"promotion to a queen", "position fen " + promotionFEN + " moves a7a8q", {}, promotionFEN, {"a7a8q"}},
        {"promotion to a knight", "position fen " + promotionFEN + " moves a7a8n", {}, promotionFEN, {"a7a8n"}},
        {"en passant",
         "position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6",
         {},
         startFEN,
         {"e2e4", "a7a6", "e4e5", "d7d5", "e5d6"}},
        {"fen the reader rejects", "position fen 8/8/8/8/8/8/8/8 x - - 0 1", {}, "8/8/8/8/8/8/8/8 x - - 0 1", {}},
        {"rejected fen then a move",
         "position fen 8/8/8/8/8/8/8/8 x - - 0 1 moves e2e4",
         {notFound + " e2e4"},
         "8/8/8/8/8/8/8/8 x - - 0 1",
         {}},
        {"bad halfmove clock", "position fen " + badClockFEN, {}, badClockFEN, {}},
        {"no kings",
         "position fen 8/8/8/8/8/8/8/QQQQQQQQ w - - 0 1 moves a1a2",
         {},
         "8/8/8/8/8/8/8/QQQQQQQQ w - - 0 1",
         {"a1a2"}},
        {"a board full of queens", "position fen " + queensFEN + " moves e2e4", {notFound + " e2e4"}, queensFEN, {}},
    };
    for (const auto& c : cases) {
        // Puts a known position, one move into a game, on the shared board before each case. A
        // refused command must leave exactly this, and an accepted one must replace it entirely.
        runPosition("position startpos moves e2e4");
        const std::vector<std::string> output = runPosition(c.line);
        EXPECT_EQ(output, c.output) << c.name;
        board::Board want = c.fen == previous ? reference(startFEN, {"e2e4"}) : reference(c.fen, {});
        // The moves are played here rather than inside reference, since they may continue from the
        // previous position: "position bogus moves e7e5" prints its error and still plays e7e5
        // after e2e4, which gives a Ply of 2.
        for (const std::string& m : c.moves) want.MakeMove(board::ParseMove(want, m));
        expectSameBoard(uci::boardUCI, want, c.name);
    }
}

TEST_F(UciPosition, CountersAfterStartposAndTwoMoves) {
    runPosition("position startpos moves e2e4 e7e5");
    EXPECT_EQ(uci::boardUCI.Ply, 2);
    EXPECT_EQ(uci::boardUCI.Nodes, 2);
    EXPECT_EQ(uci::boardUCI.unMakeInfoIndex, 2);
    // The square e7e5 passed over is e6. Counting from a1 as 0 along the ranks, that is 5 * 8 + 4
    // = 44. It is set although no white pawn could capture there.
    EXPECT_EQ(uci::boardUCI.Enpassant, 44);
    EXPECT_EQ(uci::boardUCI.WhiteToMove, board::White);

    // A second command without moves shows that the counters start again from zero instead of
    // adding to the 2 left by the first.
    runPosition("position startpos");
    EXPECT_EQ(uci::boardUCI.Ply, 0);
    EXPECT_EQ(uci::boardUCI.Nodes, 0);
    EXPECT_EQ(uci::boardUCI.unMakeInfoIndex, 0);
}

TEST_F(UciPosition, UnmakeStackKeepsOneRecordPerGameMove) {
    // The records are what the search's take-backs restore, so they must be the
    // positions before each move.
    const std::vector<std::string> moves = {"e2e4", "c7c5", "g1f3", "d7d6", "e1e2"};
    // The moves make the records differ: the en passant square is set after e2e4 and again after
    // c7c5, g1f3 clears it and raises the halfmove clock to 1, and d7d6 brings the clock back to
    // 0. A record stored one place off would not match.
    runPosition("position startpos moves " + Join(moves));
    for (size_t i = 0; i < moves.size(); ++i) {
        // Record i belongs to the board before move i, so the reference plays only the first i
        // moves. For i = 0 that is the start position itself.
        const board::Board before = reference(startFEN, std::vector<std::string>(moves.begin(), moves.begin() + i));
        EXPECT_EQ(uci::boardUCI.unMakeInfoList[i].Hash, before.Hash) << i;
        EXPECT_EQ(uci::boardUCI.unMakeInfoList[i].Castling, before.Castling) << i;
        EXPECT_EQ(uci::boardUCI.unMakeInfoList[i].Enpassant, before.Enpassant) << i;
        EXPECT_EQ(uci::boardUCI.unMakeInfoList[i].HalfmoveClock, before.HalfmoveClock) << i;
    }
}

TEST_F(UciPosition, GamesOfAnyLength) {
    struct Case {
        int plies;
        int64_t stackIndex;
    };
    // The expected index is the number of plies modulo 200: 199 stays 199, 200 falls back to 0,
    // 399 gives 199 again and 4001 gives 1. Ply and Nodes are not cut back and keep the full
    // count.
    const Case cases[] = {{1, 1},   {199, 199}, {200, 0}, {201, 1},  {399, 199},
                          {400, 0}, {401, 1},   {600, 0}, {1000, 0}, {4001, 1}};
    for (const auto& c : cases) {
        const std::vector<std::string> game = KnightShuffle(c.plies);
        EXPECT_EQ(runPosition("position startpos moves " + Join(game)), std::vector<std::string>{}) << c.plies;
        EXPECT_EQ(uci::boardUCI.Ply, c.plies);
        EXPECT_EQ(uci::boardUCI.Nodes, c.plies);
        EXPECT_EQ(uci::boardUCI.unMakeInfoIndex, c.stackIndex) << c.plies;
        // Every four plies come back to where they began; the halfmove clock alone keeps counting.
        expectSamePosition(uci::boardUCI, reference(startFEN, KnightShuffle(c.plies % 4)), std::to_string(c.plies));
        // The position still plays: taking back a searched move restores it exactly.
        board::Board copy = uci::boardUCI;
        // The short game has the same position but other counters. After 4001 plies it is a game
        // of one ply, since 4001 % 4 = 1, so only the position and the legal moves can be compared
        // with it.
        board::Board sameShortGame = reference(startFEN, KnightShuffle(c.plies % 4));
        EXPECT_EQ(uci_test::LegalMoveTexts(copy), uci_test::LegalMoveTexts(sameShortGame)) << c.plies;
        const std::string walked = "after the legality walk " + std::to_string(c.plies);
        // The walk worked on the copy, so uci::boardUCI still holds the state from before it.
        // Right after a rebase the index is 0, which makes this the case where a take-back could
        // go wrong.
        expectSamePosition(copy, uci::boardUCI, walked);
        EXPECT_EQ(copy.Ply, uci::boardUCI.Ply) << walked;
        EXPECT_EQ(copy.HalfmoveClock, uci::boardUCI.HalfmoveClock) << walked;
        EXPECT_EQ(copy.unMakeInfoIndex, uci::boardUCI.unMakeInfoIndex) << walked;
    }
}

TEST_F(UciPosition, StackIndexStaysBelowTheRebaseAllGameLong) {
    // The range runs across both 200 and 400, where the index drops to 0, with lengths on either
    // side. ASSERT stops at the first bad length instead of reporting all that follow.
    for (int plies = 190; plies <= 420; ++plies) {
        runPosition("position startpos moves " + Join(KnightShuffle(plies)));
        ASSERT_LT(uci::boardUCI.unMakeInfoIndex, uci::gameStackRebase) << plies;
        ASSERT_GE(uci::boardUCI.unMakeInfoIndex, 0) << plies;
    }
}

TEST_F(UciPosition, UnknownMoveInALongGame) {
    std::vector<std::string> game = KnightShuffle(300);
    // The unknown move comes after 300 plies, so the rebase at 200 has already happened and the
    // index is 300 - 200 = 100. The e2e4 behind it would be legal, as 300 plies of shuffling end
    // at the start position, but nothing after an unknown move is played.
    game.push_back("e2e5");
    game.push_back("e2e4");
    EXPECT_EQ(runPosition("position startpos moves " + Join(game)), std::vector<std::string>{notFound + " e2e5"});
    EXPECT_EQ(uci::boardUCI.Ply, 300);
    EXPECT_EQ(uci::boardUCI.unMakeInfoIndex, 100);
    expectSamePosition(uci::boardUCI, reference(startFEN, {}), "300 plies");
}

TEST_F(UciPosition, NewGameEmptiesTheBoardAndAnswersReadyok) {
    runPosition("position startpos moves e2e4 e7e5 g1f3");
    std::vector<std::string> output;
    {
        StdoutCapture capture;
        uci::newGame();
        output = capture.Finish();
    }
    EXPECT_EQ(output, std::vector<std::string>{"readyok"});
    // A reference to the shared board, not a copy. The checks below expect an empty board and not
    // the start position, so a new game needs a position command before there is anything to
    // search.
    const board::Board& b = uci::boardUCI;
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 7; ++p) EXPECT_EQ(b.Bitboards[c][p], 0u);
    EXPECT_EQ(b.Hash, 0u);
    EXPECT_EQ(b.WhiteToMove, board::White);
    EXPECT_EQ(b.Enpassant, 0);
    EXPECT_EQ(b.Castling, 0);
    EXPECT_EQ(b.HalfmoveClock, 0);
    EXPECT_EQ(b.friends | b.enemies | b.occupied, 0u);
    EXPECT_EQ(b.Ply, 0);
    EXPECT_EQ(b.Nodes, 0);
    EXPECT_EQ(b.unMakeInfoIndex, 0);
    for (const board::UnMakeInfo& info : b.unMakeInfoList) {
        // ASSERT rather than EXPECT, so that a stack left uncleared gives one failure and not one
        // for each record. The next line can join its fields with a bitwise or because the result
        // is 0 only when all of them are.
        ASSERT_EQ(info.Hash, 0u);
        ASSERT_EQ(info.Castling | info.Enpassant | info.HalfmoveClock, 0);
    }
}

// A command that arrives during a search waits for its bestmove; run in-process so
// that ThreadSanitizer watches the worker and the handlers.
TEST_F(UciPosition, CommandsWaitForARunningSearch) {
    runPosition("position startpos");
    std::vector<std::string> output;
    {
        // A single capture spans all the commands, because the searches print from their worker
        // while the handlers run. It is finished only after newGame has returned, when the last
        // search has given its bestmove.
        StdoutCapture capture;
        uci::HandleGo(board::SplitFields("go wtime 6000 btime 6000"));
        // Changes the shared board while the first search may still be running. The handler has to
        // wait first, or that search would have its position changed under it.
        uci::handlePosition(board::SplitFields("position startpos moves e2e4"));
        uci::HandleGo(board::SplitFields("go wtime 6000 btime 6000"));
        uci::HandleGo(board::SplitFields("go wtime 6000 btime 6000"));
        uci::newGame();
        output = capture.Finish();
    }
    std::vector<std::string> bestmoves;
    for (const std::string& line : output) {
        if (line.rfind("bestmove", 0) == 0) {
            bestmoves.push_back(line);
        } else if (line.rfind("info ", 0) != 0) {
            EXPECT_EQ(line, "readyok");
        }
    }
    // Three go commands must give three answers, so none was dropped or cut off by the command
    // behind it. ASSERT is needed because the lines below index into the list.
    ASSERT_EQ(bestmoves.size(), 3u);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), "readyok");  // the new game waited for the last search
    // White is to move in the start position and Black after e2e4, so the two sets share no move.
    // The first answer must come from the one and the other two from the other, which shows that
    // each search ran on the position current when its go was given.
    const auto legalStart = uci_test::LegalMoveTexts(startFEN);
    const auto legalAfter = uci_test::LegalMoveTexts(startFEN, {"e2e4"});
    EXPECT_TRUE(legalStart.count(bestmoves[0].substr(10))) << bestmoves[0];
    EXPECT_TRUE(legalAfter.count(bestmoves[1].substr(10))) << bestmoves[1];
    EXPECT_TRUE(legalAfter.count(bestmoves[2].substr(10))) << bestmoves[2];
}

}  // namespace
