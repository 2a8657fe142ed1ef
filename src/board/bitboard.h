// Bit operations on bitboards: the innermost helpers of the engine.
#pragma once

#include <bit>
#include <cstdint>

#include "constants.h"

namespace board {

// The bit of a square; squares of 64 or more have no bit.
inline constexpr Bitboard SquareBit(unsigned square) { return square < 64 ? Bitboard{1} << square : 0; }

// SetBit adds the square's bit; a square of 64 or more leaves the bitboard unchanged.
inline constexpr Bitboard SetBit(Bitboard bitboard, unsigned square) { return bitboard | SquareBit(square); }

inline int PopCount(Bitboard b) { return std::popcount(b); }

// Index of the lowest set bit; 64 for an empty bitboard.
inline Square LowestBit(Bitboard b) { return static_cast<Square>(std::countr_zero(b)); }

// Index of the highest set bit; only for non-empty bitboards.
inline Square HighestBit(Bitboard b) { return static_cast<Square>(63 - std::countl_zero(b)); }

// The squares from a to b, both included (on one rank: the squares between them).
inline Bitboard SquareSpan(Square a, Square b) {
    const Square low = a < b ? a : b, high = a < b ? b : a;
    return (~Bitboard{0} >> (63 - high)) & (~Bitboard{0} << low);
}

// Index of the lowest set bit, which is then cleared.
inline Square PopLowestBit(Bitboard& b) {
    Square s = LowestBit(b);
    b &= b - 1;
    return s;
}

}  // namespace board
