// Chess960 through the standard dialect's own binary: the option, FEN castling fields,
// king-takes-rook castling in and out, and searches whose every move is checked.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/init.h"
#include "board/parsers.h"
#include "search/search.h"
#include "uci/engine_process.h"

namespace {

using Lines = std::vector<std::string>;
using uci_test::EngineProcess;

// The space after the word is part of the test, so a matching line has something after "bestmove".
bool isBestmove(const std::string& line) { return line.rfind("bestmove ", 0) == 0; }

// Splits at whitespace. Runs of spaces yield no empty words, and an empty line yields an empty
// list.
Lines words(const std::string& line) {
    std::istringstream in(line);
    Lines out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Each test gets its own engine process through the member below, so options set in one test do
// not reach the next. Within a test they persist, and the cases there have to set what they depend
// on.
class UciChess960 : public ::testing::Test {
protected:
    // The tests also use the board code in this process, for replaying moves, so its setup runs
    // once before the first of them.
    static void SetUpTestSuite() { board::InitBoard(); }

    void TearDown() override {
        // No "quit" is sent: the engine has to exit when its input ends. Its error output is
        // drained after the exit, so that late messages are caught as well, and it must be empty.
        engine.CloseInput();
        ASSERT_TRUE(engine.WaitExit().has_value());
        engine.DrainErrors();
        EXPECT_EQ(engine.ErrorLog(), Lines{});
    }

    // The lines up to "readyok", without it.
    Lines exchange(const std::string& input) {
        // "isready" marks the end of the reply: what the commands print comes before "readyok", so
        // a command that prints nothing gives an empty list instead of a wait.
        engine.Send(input + "\nisready\n");
        Lines lines = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) lines.pop_back();
        return lines;
    }

    // Plays texts on a board read from fen, each one a legal move in Chess960 notation.
    static bool legalLine(const std::string& fen, const Lines& texts, std::string& why) {
        board::Board b{};
        // ParseFEN returns an error text, empty on success. The comma expression sets why and then
        // returns false.
        if (!b.ParseFEN(fen, true).empty()) return why = "bad FEN " + fen, false;
        for (const std::string& text : texts) {
            const board::Move move = board::ParseMove(b, text, true);
            // Legality is checked before the move is made, on the board left by the earlier moves.
            // The message writes that board, so a failure shows where the line went wrong.
            if (!search::isLegalMove(b, move))
                return why = text + " is not legal in " + board::WriteFEN(b, true), false;
            b.MakeMove(move);
        }
        return true;
    }

    // Runs "go ..." on fen + moves and checks every PV, the bestmove and the ponder move.
    std::string searchChecked(const std::string& fen, const Lines& moves, const std::string& go) {
        std::string position = "position fen " + fen;
        if (!moves.empty()) position += " moves";
        for (const std::string& m : moves) position += " " + m;
        engine.SendLine(position);
        // go may hold more than one line, as with "go ponder depth 4" followed by "ponderhit".
        engine.SendLine(go);
        const Lines lines = engine.ReadUntil(isBestmove);
        EXPECT_FALSE(lines.empty());
        // Without a closing bestmove there is nothing to check. The failure is recorded here, and
        // the empty result lets a caller stop.
        if (lines.empty() || !isBestmove(lines.back())) {
            ADD_FAILURE() << "no bestmove for " << position;
            return "";
        }
        std::string why;
        for (const std::string& line : lines) {
            const Lines w = words(line);
            // Each line starts again from the moves of the game, since its PV continues from the
            // position after them, not from fen.
            Lines line_moves = moves;
            // An "info string" would be a complaint about the position or the options, and these
            // searches should cause none.
            if (line.rfind("info string", 0) == 0) ADD_FAILURE() << position << ": " << line;
            const auto pv = std::find(w.begin(), w.end(), "pv");
            // Everything after "pv" is taken as a move, up to the end of the line.
            if (pv != w.end()) line_moves.insert(line_moves.end(), pv + 1, w.end());
            if (isBestmove(line)) {
                line_moves.push_back(w.at(1));
                // In "bestmove X ponder Y" the ponder move is word 3. It is replayed after the
                // bestmove, so it must be a legal reply to it.
                if (w.size() >= 4) line_moves.push_back(w.at(3));
            }
            EXPECT_TRUE(legalLine(fen, line_moves, why)) << position << ": " << line << ": " << why;
        }
        return words(lines.back()).at(1);
    }

    // Started anew for every test, in the standard dialect.
    EngineProcess engine{KESTRUM_BINARY, "--standard-uci"};
};

// Checks the reading of positions without any search. In the accepted castling lines a later move
// starts from a square that castling filled: after e1g1 the rook must stand on f1 for f1f7 to be
// legal. Silence therefore shows that king and rook landed where they should.
TEST_F(UciChess960, PositionsAndCastlingNotation) {
    const Lines none{};
    struct Case {
        const char* name;
        bool chess960;
        std::string input;
        Lines output;
    };
    // The end that every expected refusal shares.
    const std::string refused = "; the position is unchanged";
    const Case cases[] = {
        {"Shredder-FEN refused without the option",
         false,
         "position fen 4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1",
         {"info string position fen: the castling field is 'GB', not - or letters of KQkq" + refused}},
        {"Shredder-FEN", true, "position fen 4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1 moves e1g1 e8e7 f1f7", none},
        {"X-FEN", true, "position fen 1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1 moves e1b1 e8f8 d1d7", none},
        {"X-FEN with the inner rook's file", true,
         "position fen 4k3/8/8/8/8/8/8/R3KR1R w FQ - 0 1 moves e1f1 e8e7 g1g2", none},
        {"standard castling is written king takes rook",
         true,
         "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1 moves e1g1",
         {"info string position: move 1 'e1g1' is not legal there" + refused}},
        {"and read so", true, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1 f8c5 f1e1", none},
        {"without the option as always", false, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5 f1e1",
         none},
        {"a right without its rook",
         true,
         "position fen 4k3/8/8/8/8/8/8/R3K3 w K - 0 1",
         {"info string position fen: the castling field 'K' has 'K' but no white rook stands on rank 1 on the "
          "king's h-side" +
          refused}},
        {"a file without a rook",
         true,
         "position fen 4k3/8/8/8/8/8/8/R3K3 w G - 0 1",
         {"info string position fen: the castling field 'G' has 'G' but no white rook stands on g1" + refused}},
        {"a king off its back rank",
         true,
         "position fen 4k3/8/8/8/8/8/4K3/R6R w HA - 0 1",
         {"info string position fen: the castling field 'HA' has 'H' but the white king is not on rank 1" + refused}},
        {"two rights on one side",
         true,
         "position fen 4k3/8/8/8/8/8/8/4KR1R w HF - 0 1",
         {"info string position fen: the castling field 'HF' gives white two rights on the h-side of the king" +
          refused}},
        {"not a castling letter",
         true,
         "position fen 4k3/8/8/8/8/8/8/R3K2R w Hx - 0 1",
         {"info string position fen: the castling field 'Hx' has 'x', not a letter of KQkq or a file" + refused}},
    };
    for (const Case& c : cases) {
        // Set for every case, because the engine keeps the value of the case before.
        exchange(std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false"));
        // The whole output is compared, so an accepted position must print nothing and a refused
        // one exactly its one line.
        EXPECT_EQ(exchange(c.input), c.output) << c.name;
    }
}

// With "searchmoves" naming the castling alone, the bestmove has to be that move, and what is
// tested is how it is written. The cases include a king and rook that swap squares (f1g1) and a
// king that stays on its square while the rook passes over it (g1h1).
TEST_F(UciChess960, CastlingInSearchMovesBestmoveAndPv) {
    exchange("setoption name UCI_Chess960 value true");
    // Only the castling searched: the answer is written king takes rook.
    const struct {
        const char* fen;
        const char* castling;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", "e1g1"},
        {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", "e1b1"},
        {"2k5/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1"},
        {"6k1/8/8/8/8/8/8/R5KR w HA - 0 1", "g1h1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1", "e1h1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchChecked(c.fen, {}, std::string("go depth 3 searchmoves ") + c.castling), c.castling) << c.fen;
    // Off again: standard notation.
    exchange("setoption name UCI_Chess960 value false");
    // Sent directly rather than through searchChecked, which replays moves in Chess960 notation
    // and would not accept e1g1 for castling here.
    engine.SendLine("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1");
    engine.SendLine("go depth 2 searchmoves e1g1");
    const Lines lines = engine.ReadUntil(isBestmove);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(words(lines.back()).at(1), "e1g1");
}

// A short game where both sides may castle at once, with MultiPV, two threads, a
// level and pondering in turn; every line's moves are checked.
TEST_F(UciChess960, GamesWithLevelsMultiPVThreadsAndPonder) {
    const std::string fen = "1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/1R1K2R1 w KQkq - 0 1";
    exchange("setoption name UCI_Chess960 value true");
    // The options add up, as the engine keeps them: MultiPV 3 still holds in the later rounds, and
    // the last one turns the strength limit off before it ponders.
    const std::string setups[] = {"setoption name MultiPV value 3", "setoption name Threads value 2",
                                  "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000",
                                  "setoption name UCI_LimitStrength value false\nsetoption name Ponder value true"};
    // Kept across the setups, so they continue one game of up to 4 * 6 = 24 plies instead of
    // starting over.
    Lines moves;
    for (size_t i = 0; i < std::size(setups); ++i) {
        exchange(setups[i]);
        for (int ply = 0; ply < 6; ++ply) {
            // A ponder search answers after "ponderhit".
            const std::string best = searchChecked(fen, moves, i == 3 ? "go ponder depth 4\nponderhit" : "go depth 4");
            // There is no move to play on with, so the game ends here. An empty answer has already
            // been recorded as a failure by searchChecked.
            if (best.empty() || best == "0000") return;
            moves.push_back(best);
        }
    }
}

}  // namespace
