// The game search's exchange evaluation by cases: each move against the thresholds
// just at and just past its exchange's worth.
#include <string>

#include "search/game/see.h"
#include "search/search_fixture.h"

namespace {

using searchtest::FromFEN;

// The generated move of that text, pseudo-legal ones included.
board::Move generated(board::Board& b, const std::string& text) {
    board::MoveList moves;
    // Pseudo-legal generation is needed because the table below holds a capture that is not legal:
    // the king on e4 takes d5 although the pawn on c6 defends it.
    b.GeneratePseudoMoves(moves);
    // The text carries the promotion piece, so c7c8q and c7c8n pick different moves from the same
    // two squares.
    for (int i = 0; i < moves.Index; ++i)
        if (moves.List[i].MoveToString() == text) return moves.List[i];
    // A misspelt move or a wrong FEN is recorded as a failure without ending the test, so the
    // caller goes on with the empty move.
    ADD_FAILURE() << text << " is not generated";
    return board::Move{};
}

class GameSee : public searchtest::SearchTest {};

TEST_F(GameSee, ExchangesByCase) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        // In centipawns for the side that moves, with both sides free to stop taking.
        int worth;  // at least worth holds, worth + 1 does not
    };
    // The worths rest on pawn 100, knight 320, rook 500, queen 950 and king 20000, so changing a
    // piece value means changing these rows. Pawn takes knight and is retaken: 320 - 100 = 220.
    // Queen takes pawn and is lost: 100 - 950 = -850.
    const Case cases[] = {
        {"en passant, undefended", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"en passant, taken back", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        {"en passant by black", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", 100},
        {"pawn takes a defended knight", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 220},
        {"rook takes a pawn defended by a rook", "3r2k1/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -400},
        {"x-ray: the second rook takes back", "3r2k1/8/8/3p4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", 100},
        {"x-ray: a bishop behind the pawn", "4k3/8/4r3/3n4/2P5/1B6/8/4K3 w - - 0 1", "c4d5", 320},
        {"x-ray: the queen behind the bishop keeps the rook from taking back", "4r1k1/8/4r3/8/2B5/1Q6/8/6K1 w - - 0 1",
         "c4e6", 500},
        {"a pinned defender still takes back", "4k3/4n3/8/3p4/8/8/8/3QR1K1 w - - 0 1", "d1d5", -850},
        {"the king takes last when nothing takes back", "8/8/4k3/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -400},
        {"the king cannot take a defended piece", "8/8/4k3/3p4/8/1B6/8/3RK3 w - - 0 1", "d1d5", 100},
        {"the king's own capture of a defended pawn", "4k3/8/2p5/3p4/4K3/8/8/8 w - - 0 1", "e4d5", -19900},
        {"a quiet move onto an attacked square", "4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3e4", -320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::Board b = FromFEN(c.fen);
        const board::Move m = generated(b, c.move);
        EXPECT_TRUE(search::game::seeAtLeast(b, m, c.worth)) << c.move << " >= " << c.worth;
        // One point higher must fail: together with the check above, this pins the exact worth,
        // where either alone would accept a range.
        EXPECT_FALSE(search::game::seeAtLeast(b, m, c.worth + 1)) << c.move << " >= " << c.worth + 1;
    }
}

// Promotions and castling are never losing exchanges, as designed: they pass any
// threshold up to 0 and none above it, whatever attacks their square.
TEST_F(GameSee, PromotionsAndCastlingPassUpToZero) {
    // The second row wins a rook by c7b8q and still must fail at 1, so the material taken does not
    // count here.
    const struct {
        const char* fen;
        const char* move;
    } cases[] = {
        {"3rk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8q"},
        {"1r2k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7b8q"},
        {"1r2k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8n"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1"},
    };
    for (const auto& c : cases) {
        board::Board b = FromFEN(c.fen);
        const board::Move m = generated(b, c.move);
        EXPECT_TRUE(search::game::seeAtLeast(b, m, 0)) << c.move;
        // A threshold well below 0 must pass as well, even where a rook could take the new piece.
        EXPECT_TRUE(search::game::seeAtLeast(b, m, -500)) << c.move;
        EXPECT_FALSE(search::game::seeAtLeast(b, m, 1)) << c.move;
    }
}

}  // namespace
