/*
 * Checks the precomputed ray, move and castling tables against square sets written out by hand.
 * The fixture fills the tables once, before the first test of the suite, and the tests only read
 * them. Squares count from a1 = 0 along each rank up to h8 = 63 and square n is bit n of a mask,
 * which the index sums and hex literals below depend on.
 */
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/init.h"
#include "board/masks.h"

using namespace board;

namespace {

class Masks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBoard(); }
};

// The 1 is widened before the shift because an int cannot be shifted by up to 63. Repeated squares
// merge in the OR, and an empty list gives 0.
Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b = 0;
    for (Square s : list) b |= Bitboard{1} << s;
    return b;
}

}  // namespace

TEST_F(Masks, RaysFromE4AndTheCorners) {
    EXPECT_EQ(Rays[north][A1], squares({A2, A3, A4, A5, A6, A7, A8}));
    EXPECT_EQ(Rays[northEast][A1], squares({B2, C3, D4, E5, F6, G7, H8}));
    EXPECT_EQ(Rays[southWest][H8], squares({G7, F6, E5, D4, C3, B2, A1}));
    EXPECT_EQ(Rays[north][E4], squares({E5, E6, E7, E8}));
    EXPECT_EQ(Rays[south][E4], squares({E3, E2, E1}));
    EXPECT_EQ(Rays[west][E4], squares({D4, C4, B4, A4}));
    EXPECT_EQ(Rays[east][E4], squares({F4, G4, H4}));
    EXPECT_EQ(Rays[southWest][E4], squares({D3, C2, B1}));
    EXPECT_EQ(Rays[southEast][E4], squares({F3, G2, H1}));
    EXPECT_EQ(Rays[northWest][E4], squares({D5, C6, B7, A8}));
    EXPECT_EQ(Rays[northEast][E4], squares({F5, G6, H7}));
    // The sentinel squares' rays are empty: the slider walk relies on it.
    for (uint8_t d : {north, east, northWest, northEast}) EXPECT_EQ(Rays[d][H8], 0u);
    // These four directions step to lower square numbers, so nothing lies beyond a1 (0); the four
    // above step up towards h8 (63).
    for (uint8_t d : {south, west, southWest, southEast}) EXPECT_EQ(Rays[d][A1], 0u);
}

TEST_F(Masks, RaysLeavingTheBoardAtOnceAreEmpty) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Rays[north][56 + i], 0u);
        EXPECT_EQ(Rays[south][i], 0u);
        EXPECT_EQ(Rays[west][8 * i], 0u);
        EXPECT_EQ(Rays[east][8 * i + 7], 0u);
        // A diagonal can leave over two edges, so both are checked. Without a file test a step of
        // 9 from h4 (31) would wrap to a6 (40).
        EXPECT_EQ(Rays[northWest][56 + i] | Rays[northWest][8 * i], 0u);
        EXPECT_EQ(Rays[northEast][56 + i] | Rays[northEast][8 * i + 7], 0u);
        EXPECT_EQ(Rays[southWest][i] | Rays[southWest][8 * i], 0u);
        EXPECT_EQ(Rays[southEast][i] | Rays[southEast][8 * i + 7], 0u);
    }
}

TEST_F(Masks, KnightAndKingNeighbourhoods) {
    // Bits 10 and 17, that is c2 and b3.
    EXPECT_EQ(KnightMasks[A1], 0x20400u);
    EXPECT_EQ(KnightMasks[B1], squares({A3, C3, D2}));
    EXPECT_EQ(KnightMasks[G1], squares({E2, F3, H3}));
    EXPECT_EQ(KnightMasks[D4], squares({B3, B5, C2, C6, E2, E6, F3, F5}));
    EXPECT_EQ(KnightMasks[H8], squares({F7, G6}));
    // Bits 1, 8 and 9: b1, a2 and b2.
    EXPECT_EQ(KingMasks[A1], 0x302u);
    EXPECT_EQ(KingMasks[E1], squares({D1, F1, D2, E2, F2}));
    EXPECT_EQ(KingMasks[H8], squares({G7, H7, G8}));
    for (Square corner : {A1, H1, A8, H8}) {
        EXPECT_EQ(PopCount(KnightMasks[corner]), 2);
        EXPECT_EQ(PopCount(KingMasks[corner]), 3);
    }
    for (Square centre : {D4, E4}) {
        EXPECT_EQ(PopCount(KnightMasks[centre]), 8);
        EXPECT_EQ(PopCount(KingMasks[centre]), 8);
    }
}

TEST_F(Masks, PawnPushesAndAttacks) {
    EXPECT_EQ(PawnPushesMasks[White][E2], squares({E3, E4}));
    EXPECT_EQ(PawnPushesMasks[White][E3], squares({E4}));
    EXPECT_EQ(PawnPushesMasks[White][E7], squares({E8}));
    EXPECT_EQ(PawnPushesMasks[Black][E7], squares({E6, E5}));
    EXPECT_EQ(PawnPushesMasks[Black][E2], squares({E1}));
    // Pushes are empty on both end ranks for both colours, where no pawn can stand.
    for (int f = 0; f < 8; ++f)
        for (Color c : {White, Black}) {
            EXPECT_EQ(PawnPushesMasks[c][f], 0u);
            EXPECT_EQ(PawnPushesMasks[c][56 + f], 0u);
        }
    EXPECT_EQ(PawnAttacksMasks[White][A1], squares({B2}));
    EXPECT_EQ(PawnAttacksMasks[White][E1], squares({D2, F2}));
    EXPECT_EQ(PawnAttacksMasks[White][E4], squares({D5, F5}));
    EXPECT_EQ(PawnAttacksMasks[White][H7], squares({G8}));
    EXPECT_EQ(PawnAttacksMasks[Black][H8], squares({G7}));
    EXPECT_EQ(PawnAttacksMasks[Black][E8], squares({D7, F7}));
    EXPECT_EQ(PawnAttacksMasks[Black][A2], squares({B1}));
    // Attacks are empty only on the rank a colour moves towards; White's entry for a1 above still
    // holds b2.
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(PawnAttacksMasks[White][56 + f], 0u);
        EXPECT_EQ(PawnAttacksMasks[Black][f], 0u);
    }
    EXPECT_EQ(PopCount(PawnAttacksMasks[White][A4]), 1);
    EXPECT_EQ(PopCount(PawnAttacksMasks[Black][H5]), 1);
}

TEST_F(Masks, CastlingTables) {
    // Each right has its own bit, so all four together make 15.
    EXPECT_EQ(castling[White][CastleShort], 2);
    EXPECT_EQ(castling[White][CastleLong], 8);
    EXPECT_EQ(castling[Black][CastleShort], 1);
    EXPECT_EQ(castling[Black][CastleLong], 4);
    // The squares between king and rook: 0x60 is f1 and g1, 0xE is b1, c1 and d1. The b-file
    // counts although the king never crosses it.
    EXPECT_EQ(castlingMask[White][CastleShort], 0x60u);
    EXPECT_EQ(castlingMask[White][CastleLong], 0xEu);
    EXPECT_EQ(castlingMask[Black][CastleShort], squares({F8, G8}));
    EXPECT_EQ(castlingMask[Black][CastleLong], squares({B8, C8, D8}));
    // Entries are read by position, so their order within a row matters too.
    EXPECT_EQ(castlingSquares[White][CastleShort][1], G1);
    EXPECT_EQ(castlingSquares[Black][CastleLong][0], C8);
    EXPECT_EQ(castlingSquares[White][CastleLong][2], E1);
}
