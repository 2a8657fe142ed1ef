/*
 * Builds the lookup tables for castling, pawns and sliding pieces. The slider part runs one
 * routine twice over a single attack array, first for rooks and then for bishops, and each square
 * takes the next free block. The entries record the mask, offset and shift that a lookup needs, so
 * filling and lookup must use the same indexing.
 */
#include "masks.h"

#include "attacks.h"
#include "bitboard.h"
#include "magics.h"

namespace board {

Bitboard PawnPushesMasks[2][64];
Bitboard PawnAttacksMasks[2][64];
uint8_t castling[2][2];
Bitboard castlingMask[2][2];
Square castlingSquares[2][2][3];
SliderTable sliderTable;

void fillCastlingTables() {
    castling[White][CastleShort] = 2;
    castling[White][CastleLong] = 8;
    castling[Black][CastleShort] = 1;
    castling[Black][CastleLong] = 4;

    castlingMask[White][CastleShort] = (Bitboard{1} << F1) | (Bitboard{1} << G1);
    // The long masks include b1 and b8, which the rook crosses and the king does not.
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
        // A white pawn on e2 (square 12, rank 1) gets squares 20 and 28. Occupancy plays no part
        // here, so the reader of the table must drop blocked pushes.
        if (rank >= 1 && rank <= 6) white |= bit << 8;
        if (rank == 1) white |= bit << 16;
        if (rank >= 1 && rank <= 6) black |= bit >> 8;
        if (rank == 6) black |= bit >> 16;
        PawnPushesMasks[White][s] = white;
        PawnPushesMasks[Black][s] = black;

        // Rows for squares no pawn stands on are kept: the attack test reads them in reverse.
        Bitboard whiteAttacks = 0, blackAttacks = 0;
        if (rank <= 6) {
            // Without the file guards a shift would wrap round the board: a2 is 8, and 8 + 7 = 15
            // is h2.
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

uint32_t fillFamily(SliderTable& table, SliderEntry (&entries)[64], const std::array<Bitboard, 64>& masks,
                    const Bitboard (&magics)[64], Bitboard (*walk)(Square, Bitboard), SliderIndexing indexing,
                    uint32_t offset) {
    for (int s = 0; s < 64; ++s) {
        const Square square = static_cast<Square>(s);
        const Bitboard mask = masks[s];
        const int bits = PopCount(mask);
        // Set before the loop because magicIndex reads this entry. A rook on a1 has 12 blocker
        // squares, so it gets shift 52 and 4096 slots.
        entries[s] = {mask, magics[s], offset, static_cast<uint32_t>(64 - bits)};
        // Walk every subset of the mask in PEXT order (the carry-rippler trick).
        Bitboard subset = 0;
        uint32_t pextIndex = 0;
        // The empty subset comes first and also ends the walk, hence the test at the bottom. Mask
        // 1010 in binary gives 0000, 0010, 1000, 1010, which PEXT numbers 0 to 3.
        do {
            const uint32_t index =
                indexing == SliderIndexing::Pext ? pextIndex : detail::magicIndex(entries[s], subset);
            table.attacks[offset + index] = walk(square, subset);
            ++pextIndex;
            subset = (subset - mask) & mask;
        } while (subset);
        offset += uint32_t{1} << bits;
    }
    return offset;
}

}  // namespace

void fillSliderTable(SliderTable& table, SliderIndexing indexing) {
    // The rook run returns 102400, the first slot after its own, and the bishops start there.
    const uint32_t used = fillFamily(table, table.rook, RookBlockers, RookMagics, detail::walkRook, indexing, 0);
    fillFamily(table, table.bishop, BishopBlockers, BishopMagics, detail::walkBishop, indexing, used);
}

void fillSliderTables() { fillSliderTable(sliderTable, detail::buildIndexing); }

}  // namespace board
