#include "masks.h"

#include "attacks.h"
#include "bitboard.h"

namespace board {

Bitboard PawnPushesMasks[2][64];
Bitboard PawnAttacksMasks[2][64];
uint8_t castling[2][2];
Bitboard castlingMask[2][2];
Square castlingSquares[2][2][3];
SliderEntry rookSliders[64];
SliderEntry bishopSliders[64];
Bitboard sliderAttacks[102400 + 5248];

void fillCastlingTables() {
    castling[White][CastleShort] = 2;
    castling[White][CastleLong] = 8;
    castling[Black][CastleShort] = 1;
    castling[Black][CastleLong] = 4;

    castlingMask[White][CastleShort] = (Bitboard{1} << F1) | (Bitboard{1} << G1);
    castlingMask[White][CastleLong] = (Bitboard{1} << B1) | (Bitboard{1} << C1) | (Bitboard{1} << D1);
    castlingMask[Black][CastleShort] = (Bitboard{1} << F8) | (Bitboard{1} << G8);
    castlingMask[Black][CastleLong] = (Bitboard{1} << B8) | (Bitboard{1} << C8) | (Bitboard{1} << D8);

    // The king's target is element 1 of a short list and element 0 of a long one.
    const Square lists[2][2][3] = {{{F1, G1, E1}, {C1, D1, E1}}, {{F8, G8, E8}, {C8, D8, E8}}};
    for (int c = 0; c < 2; ++c)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 3; ++i) castlingSquares[c][side][i] = lists[c][side][i];
}

void fillPawnMasks() {
    for (int s = 0; s < 64; ++s) {
        const int file = s % 8, rank = s / 8;
        const Bitboard bit = Bitboard{1} << s;

        Bitboard white = 0, black = 0;
        if (rank >= 1 && rank <= 6) white |= bit << 8;
        if (rank == 1) white |= bit << 16;
        if (rank >= 1 && rank <= 6) black |= bit >> 8;
        if (rank == 6) black |= bit >> 16;
        PawnPushesMasks[White][s] = white;
        PawnPushesMasks[Black][s] = black;

        // Rows for squares no pawn stands on are kept: the attack test reads them in reverse.
        Bitboard whiteAttacks = 0, blackAttacks = 0;
        if (rank <= 6) {
            if (file > 0) whiteAttacks |= bit << 7;
            if (file < 7) whiteAttacks |= bit << 9;
        }
        if (rank >= 1) {
            if (file > 0) blackAttacks |= bit >> 9;
            if (file < 7) blackAttacks |= bit >> 7;
        }
        PawnAttacksMasks[White][s] = whiteAttacks;
        PawnAttacksMasks[Black][s] = blackAttacks;
    }
}

namespace {

// A ray's last square never blocks anything beyond itself, so it is left out of the mask.
Bitboard blockerMask(Square s, const uint8_t (&dirs)[4]) {
    Bitboard mask = 0;
    for (uint8_t d : dirs) {
        const Bitboard ray = Rays[d][s];
        if (!ray) continue;
        const bool up = d == north || d == east || d == northWest || d == northEast;
        mask |= ray & ~(Bitboard{1} << (up ? HighestBit(ray) : LowestBit(ray)));
    }
    return mask;
}

uint32_t fillFamily(SliderEntry (&entries)[64], const uint8_t (&dirs)[4], Bitboard (*walk)(Square, Bitboard),
                    uint32_t offset) {
    for (int s = 0; s < 64; ++s) {
        const Square square = static_cast<Square>(s);
        const Bitboard mask = blockerMask(square, dirs);
        entries[s] = {mask, offset};
        // Walk every subset of the mask in PEXT order (the carry-rippler trick).
        Bitboard subset = 0;
        uint32_t index = 0;
        do {
            sliderAttacks[offset + index++] = walk(square, subset);
            subset = (subset - mask) & mask;
        } while (subset);
        offset += index;
    }
    return offset;
}

}  // namespace

void fillSliderTables() {
    const uint8_t rookDirs[4] = {north, south, west, east};
    const uint8_t bishopDirs[4] = {northWest, northEast, southWest, southEast};
    const uint32_t used = fillFamily(rookSliders, rookDirs, detail::walkRook, 0);
    fillFamily(bishopSliders, bishopDirs, detail::walkBishop, used);
}

}  // namespace board
