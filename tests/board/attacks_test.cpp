#include "board_fixture.h"

#include <memory>
#include <random>

using namespace board;
using boardtest::FromFEN;
using boardtest::Squares;

class Attacks : public boardtest::BoardTest {};

TEST_F(Attacks, SlidersStopAtTheFirstBlocker) {
    Board lone = FromFEN("8/8/8/8/8/8/8/R7 w - - 0 1");
    EXPECT_EQ(PopCount(lone.GetRookAttacks(A1, White)), 14);
    Board bishop = FromFEN("7B/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(bishop.GetBishopAttacks(H8, White), Squares({G7, F6, E5, D4, C3, B2, A1}));

    // Own pawn on a2 is excluded, the knight on d1 is a capture, nothing beyond it.
    Board blocked = FromFEN("8/8/8/8/8/8/P7/R2n4 w - - 0 1");
    EXPECT_EQ(blocked.GetRookAttacks(A1, White), Squares({B1, C1, D1}));
    // Asked for the side not to move, own pieces are the enemies set.
    Board other = FromFEN("8/8/8/8/8/8/P7/R2n4 b - - 0 1");
    EXPECT_EQ(other.GetRookAttacks(A1, White), Squares({B1, C1, D1}));

    // A piece on the last square of a ray is included.
    Board edge = FromFEN("7q/8/8/8/8/8/8/B7 w - - 0 1");
    EXPECT_TRUE(edge.GetBishopAttacks(A1, White) & Squares({H8}));
}

// Every lookup agrees with the ray walk: the magic one (checked in every build, PEXT
// or not) on every subset of each blocker mask, where one bad magic number shows, and
// both it and the build's own on random boards, whose pieces off the mask must not count.
TEST_F(Attacks, SliderLookupsMatchTheRayWalk) {
    const auto magic = std::make_unique<SliderTable>();
    fillSliderTable(*magic, SliderIndexing::Magic);
    struct Family {
        const char* name;
        const std::array<Bitboard, 64>& masks;
        Bitboard (*walk)(Square, Bitboard);
        Bitboard (*lookup)(const SliderTable&, Square, Bitboard);
        Bitboard (*reach)(Square, Bitboard);
    } families[] = {
        {"rook", RookBlockers, detail::walkRook, detail::magicRook, detail::rookReach},
        {"bishop", BishopBlockers, detail::walkBishop, detail::magicBishop, detail::bishopReach},
    };
    std::mt19937_64 random(21);
    for (const Family& f : families)
        for (int s = 0; s < 64; ++s) {
            const Square square = static_cast<Square>(s);
            const Bitboard mask = f.masks[s];
            int wrong = 0;
            Bitboard subset = 0;
            do {
                wrong += f.lookup(*magic, square, subset) != f.walk(square, subset);
                subset = (subset - mask) & mask;
            } while (subset);
            EXPECT_EQ(wrong, 0) << f.name << " on square " << s << ": subsets of the mask";
            // Sparse, half-full and crowded boards.
            for (int i = 0; i < 300; ++i) {
                const Bitboard a = random(), b = random();
                for (Bitboard occupied : {a & b, a, a | b}) {
                    const Bitboard walked = f.walk(square, occupied);
                    ASSERT_EQ(f.lookup(*magic, square, occupied), walked) << f.name << " " << s << " " << occupied;
                    ASSERT_EQ(f.reach(square, occupied), walked) << f.name << " " << s << " " << occupied;
                }
            }
        }
}

TEST_F(Attacks, KingCastlingTargets) {
    struct Case {
        const char* fen;
        Bitboard expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", Squares({C1, D1, F1, G1, D2, E2, F2})},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", Squares({D1, F1, D2, E2, F2})},             // no right
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", Squares({D1, F1, G1, D2, E2, F2})},         // short right only
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", Squares({D1, F1, G1, D2, E2, F2})},       // b1 occupied
        {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", Squares({C1, D1, F1, G1, D2, E2, F2})},  // b1 attacked only
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", Squares({D1, F1, G1, D2, E2, F2})},      // d1 attacked
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", Squares({C1, D1, F1, G1, D2, E2, F2})},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", Squares({D1, F1, D2, E2, F2})},  // in check
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        EXPECT_EQ(b.GetKingAttacks(E1, White), c.expected) << c.fen;
    }
}

TEST_F(Attacks, IsUnderAttack) {
    struct Case {
        const char* fen;
        Square square;
        Color color;
        bool attacked;
    } cases[] = {
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", E4, White, true},   // black pawn d5
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", E4, White, false},  // pawn in front does not attack
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", E4, White, false},  // own pawn
        {"4k3/8/8/8/8/8/4p3/K7 w - - 0 1", D1, White, true},    // black pawn e2 attacks d1
        {"4k3/8/8/8/8/8/4p3/K7 w - - 0 1", F1, White, true},
        {"8/8/8/8/8/8/8/K1k5 w - - 0 1", B1, White, true},     // enemy king next to it
        {"8/8/8/8/8/5n2/8/K3k3 w - - 0 1", E1, Black, false},  // own knight
        {"8/8/8/8/8/5n2/8/K3K3 w - - 0 1", E1, White, true},   // enemy knight
        {"q7/8/8/8/8/8/8/7K w - - 0 1", H1, White, true},      // queen on the diagonal
        {"q7/8/8/3P4/8/8/8/7K w - - 0 1", H1, White, false},   // blocked
        {"7r/8/8/8/8/8/8/7K w - - 0 1", H1, White, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", E1, White, false},
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        EXPECT_EQ(b.IsUnderAttack(c.square, c.color), c.attacked) << c.fen;
    }
}

TEST_F(Attacks, SideWithoutKingAsksAboutSquare64) {
    Board noKing = FromFEN("8/8/8/8/8/8/8/q7 w - - 0 1");
    EXPECT_EQ(noKing.KingSquare(White), NoSquare);
    EXPECT_FALSE(noKing.IsUnderAttack(noKing.KingSquare(White), White));
    Board empty{};
    EXPECT_FALSE(empty.IsUnderAttack(empty.KingSquare(Black), Black));
}

// The squares whose moves get the king test after the move: the exposure mask. A move
// left out must be one that cannot leave the king attacked, so the mask must hold
// every king square, an en passant taker even off the king's lines (the captured pawn
// may be the blocker), and a pinned piece; a free piece stays out.
TEST_F(Attacks, KingExposureCoversEveryMoveThatCanExposeTheKing) {
    struct Case {
        const char* fen;
        const char* move;
        bool tested;
        bool legal;
    } cases[] = {
        // Taking d5 en passant opens the b3-f7 diagonal to the bishop.
        {"5k2/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5d6", true, false},
        {"5k2/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5e6", true, true},
        {"5k2/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "b3a4", true, true},
        // Both pawns leave the fifth rank: the rook then sees the king.
        {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "e5d6", true, false},
        // Two kings of one colour: a move of the second one is tested too.
        {"4k3/8/8/8/8/8/8/K6K w - - 0 1", "h1g1", true, true},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", true, false},
        {"4k3/4r3/8/8/8/8/4P3/3NK3 w - - 0 1", "d1c3", false, true},
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        const Color mover = b.WhiteToMove;
        const Bitboard exposure = b.KingExposure(mover);
        MoveList moves;
        b.GeneratePseudoMoves(moves);
        const Move move = ParseMove(b, c.move);
        ASSERT_FALSE(move.IsEmpty()) << c.fen << " " << c.move;
        EXPECT_EQ(NeedsKingTest(move, exposure), c.tested) << c.fen << " " << c.move;
        b.MakeMove(move);
        EXPECT_EQ(!b.IsUnderAttack(b.KingSquare(mover), mover), c.legal) << c.fen << " " << c.move;
    }
}
