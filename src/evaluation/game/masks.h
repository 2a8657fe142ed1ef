// Masks of the game evaluation: files, spans ahead of a pawn, distances.
#pragma once

#include <array>
#include <cstdint>

#include "board/constants.h"

namespace evaluation::game {

using board::Bitboard;
using board::Color;
using board::Square;

constexpr int fileOf(int s) { return s & 7; }
constexpr int rankOf(int s) { return s >> 3; }
// The rank as seen from the colour's own side: 0 is its first rank.
constexpr int relativeRank(Color c, int s) { return c == board::White ? rankOf(s) : 7 - rankOf(s); }
constexpr int distance(int a, int b) {
    const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
    const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
    return df > dr ? df : dr;
}
constexpr Bitboard fileMask(int f) { return board::FileA << f; }
constexpr Bitboard adjacentFiles(int f) { return (f > 0 ? fileMask(f - 1) : 0) | (f < 7 ? fileMask(f + 1) : 0); }
// The ranks strictly ahead of rank r for colour c.
constexpr Bitboard ranksAhead(Color c, int r) {
    if (c == board::White) return r >= 7 ? 0 : ~Bitboard{0} << (8 * (r + 1));
    return r <= 0 ? 0 : ~Bitboard{0} >> (8 * (8 - r));
}

namespace detail {
template <class F>
constexpr std::array<std::array<Bitboard, 64>, 2> bySquare(F f) {
    std::array<std::array<Bitboard, 64>, 2> t{};
    for (Color c = 0; c < 2; ++c)
        for (int s = 0; s < 64; ++s) t[c][s] = f(c, s);
    return t;
}
}  // namespace detail

// The squares ahead of a pawn on its own file.
inline constexpr auto forwardFile =
    detail::bySquare([](Color c, int s) { return fileMask(fileOf(s)) & ranksAhead(c, rankOf(s)); });
// The squares ahead on the two neighbouring files: where pawns that could take it stand.
inline constexpr auto attackSpan =
    detail::bySquare([](Color c, int s) { return adjacentFiles(fileOf(s)) & ranksAhead(c, rankOf(s)); });
// No enemy pawn here: the pawn is passed.
inline constexpr auto passedSpan =
    detail::bySquare([](Color c, int s) { return forwardFile[c][s] | attackSpan[c][s]; });

inline constexpr Bitboard darkSquares = 0xAA55AA55AA55AA55ULL;

// Pawns of one side shifted one step forward, without wrapping round the board edge.
constexpr Bitboard pawnAttackSet(Color c, Bitboard pawns) {
    const Bitboard west = pawns & ~board::FileA, east = pawns & ~board::FileH;
    return c == board::White ? (west << 7) | (east << 9) : (west >> 9) | (east >> 7);
}
constexpr Bitboard pushed(Color c, Bitboard b) { return c == board::White ? b << 8 : b >> 8; }

// The index into a table by square: the side's own ranks, files a-d with e-h mirrored.
constexpr int squareIndex(Color c, int s) {
    const int f = fileOf(s);
    return relativeRank(c, s) * 4 + (f < 4 ? f : 7 - f);
}

}  // namespace evaluation::game
