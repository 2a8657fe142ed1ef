// The game search's test for checks before a move is made, against the board after
// it: direct checks, discovered ones, castling, en passant and promotions.
#include <string>

#include "search/game/checks.h"
#include "search/search_fixture.h"

namespace {

using searchtest::FromFEN;

class GameChecks : public searchtest::SearchTest {};

TEST_F(GameChecks, EveryMoveAgainstTheBoardAfterIt) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* mustCheck;  // a move text of the position that checks, "" for none named
    };
    const Case cases[] = {
        {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", false, "e4d6"},  // discovered by a knight
        {"4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", false, ""},     // the pawn's push keeps the file shut
        {"7k/8/8/8/3N4/8/1Q6/K7 w - - 0 1", false, "d4e6"},   // discovered on the diagonal
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1g1"},    // castling checks with the rook
        {"r3k3/8/8/8/8/8/8/3K4 b q - 0 1", false, "e8c8"},    // long castling, by black
        {"8/8/8/K2pP2q/8/8/8/7k w - d6 0 1", false, ""},      // en passant, own king exposed
        {"8/8/8/k2pP2R/8/8/8/7K w - d6 0 1", false, "e5d6"},  // en passant opens the rank
        {"3k4/6P1/8/8/8/8/8/4K3 w - - 0 1", false, "g7g8q"},  // promotion checks
        {"3k4/6P1/8/8/8/8/8/4K3 w - - 0 1", false, "g7g8r"},
        {"1k6/1P6/8/8/8/8/8/1R2K3 w - - 0 1", false, ""},  // a pawn shields, cannot move
        {"1k6/8/8/8/8/8/1P6/1R2K3 w - - 0 1", false, ""},
        {"4k3/8/8/4P3/8/8/8/4R1K1 w - - 0 1", false, ""},
        {"6k1/8/8/8/8/8/6K1/6R1 w - - 0 1", false, "g2f3"},  // the king discovers
        {"1r4k1/8/8/8/8/8/8/5K1R w H - 0 1", true, ""},      // Chess960 castling, no check
        {"5k2/8/8/8/8/8/8/1R2K3 w B - 0 1", true, ""},
        {"3k4/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1c1"},  // castling long from b1
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, ""},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        board::Board b{};
        ASSERT_EQ(b.ParseFEN(c.fen, c.chess960), "");
        const board::Color us = b.WhiteToMove, them = us ^ 1;
        const search::game::CheckSquares checks(b, them);
        board::MoveList moves;
        b.GeneratePseudoMoves(moves);
        bool named = *c.mustCheck == '\0';
        // In Chess960 castling and a king step may share a text: one of them checks.
        for (int i = 0; i < moves.Index; ++i) {
            const board::Move m = moves.List[i];
            const bool predicted = checks.gives(b, m);
            b.MakeMove(m);
            const bool legal = !b.IsUnderAttack(b.KingSquare(us), us);
            const bool actual = b.IsUnderAttack(b.KingSquare(them), them);
            b.UnMakeMove(m);
            if (!legal) continue;
            EXPECT_EQ(predicted, actual) << m.MoveToString();
            if (m.MoveToString() == c.mustCheck) named = named || actual;
        }
        EXPECT_TRUE(named) << c.mustCheck << " is a checking move of the position";
    }
}

}  // namespace
