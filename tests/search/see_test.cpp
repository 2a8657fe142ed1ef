/*
 * Checks exchange values, counted in pawns, on small positions. seeCapture prices one given move
 * and reports whether it is legal, while see gives what the side to move can win on a square. Both
 * tests walk a table and parse a new board for each row, so no row depends on another.
 */
#include "search/see.h"
#include "search_fixture.h"

using namespace board;
using namespace search;
using searchtest::FromFEN;

namespace {

class SEETest : public searchtest::SearchTest {};

}  // namespace

TEST_F(SEETest, CaptureValues) {
    // Gains minus losses for the moving side: rook takes rook, bishop retakes, second rook takes
    // gives 5 - 5 + 3 = 3. Promotion rows add nothing for the new piece yet lose it at full price:
    // 5 - 3 = 2 for a knight, 5 - 9 = -4 for a queen.
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        int value;
        // Illegal rows expect value 0, the same number as an even rook trade, so a caller has to
        // look at this flag to tell them apart.
        bool legal;
    } cases[] = {
        {"queen takes pawn defended by a pawn", "4k3/8/3p4/4p3/8/8/8/4QK2 w - - 0 1", "e1e5", -8, true},
        {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 3, true},
        {"rook takes rook, bishop recaptures, second rook behind", "2b4k/3r4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 3,
         true},
        {"rook takes rook defended by a rook", "3r3k/3r4/8/8/8/8/3R4/4K3 w - - 0 1", "d2d7", 0, true},
        {"pinned rook leaves its king", "4r2k/8/8/8/8/8/1n2R3/4K3 w - - 0 1", "e2b2", 0, false},
        {"en passant, undefended", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, true},
        {"en passant, defended", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", -1, true},
        // The king could retake on d5 but the rook behind guards it: knight lost for a pawn.
        {"king may not retake a guarded square", "3r3k/8/4p3/3p4/3K4/2N5/8/8 w - - 0 1", "c3d5", -2, true},
        {"knight promotion taken back by the king", "5bkr/6P1/8/8/8/8/8/K7 w - - 0 1", "g7h8n", 2, true},
        {"queen promotion taken back by the king", "5bkr/6P1/8/8/8/8/8/K7 w - - 0 1", "g7h8q", -4, true},
        {"king takes an unguarded queen", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2", 9, true},
        {"king may not take a guarded queen", "3rk3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2", 0, false},
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        const Board before = b;
        const Move move = searchtest::Find(b, c.move);
        ASSERT_FALSE(move.IsEmpty()) << c.name;
        const SeeResult result = seeCapture(b, move);
        EXPECT_EQ(result.value, c.value) << c.name;
        EXPECT_EQ(result.legal, c.legal) << c.name;
        // The exchange must leave the caller's board as it was, undo stack depth included.
        EXPECT_EQ(b.Hash, before.Hash) << c.name;
        EXPECT_EQ(b.occupied, before.occupied) << c.name;
        EXPECT_EQ(b.unMakeInfoIndex, before.unMakeInfoIndex) << c.name;
    }
}

TEST_F(SEETest, SquareGain) {
    struct Case {
        const char* name;
        const char* fen;
        Square square;
        // Never below 0 here, since a side may decline: queen for pawn is 1 - 9 = -8, so the
        // expected gain is 0.
        int gain;
    } cases[] = {
        // The queen promotion is played first, so the king's recapture wins the queen: no gain.
        {"capture-promotion plays the queen", "5bkr/6P1/8/8/8/8/8/K7 w - - 0 1", H8, 0},
        {"nothing can capture", "4k3/8/8/3n4/8/8/8/4K3 w - - 0 1", D5, 0},
        {"only an illegal capture", "4r2k/8/8/8/8/8/1n2R3/4K3 w - - 0 1", B2, 0},
        {"losing capture is declined", "4k3/8/3p4/4p3/8/8/8/4QK2 w - - 0 1", E5, 0},
        // The pawn is pinned to its king, so the knight goes first and is retaken for nothing.
        {"pinned cheap attacker skipped", "4k3/b7/3p4/4n3/3P4/5N2/8/6K1 w - - 0 1", E5, 0},
        {"winning exchange", "4k3/8/8/4r3/8/5N2/8/4QK2 w - - 0 1", E5, 5},
        // Pawn takes knight, pawn retakes, knight takes pawn: 3 - (1 - 1) = 3.
        {"series of recaptures", "4k3/8/3p4/4n3/3P4/5N2/8/4K3 w - - 0 1", E5, 3},
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        EXPECT_EQ(see(b, c.square), c.gain) << c.name;
    }
}
