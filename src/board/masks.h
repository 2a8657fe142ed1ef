// Start-up tables: rays, knight and king neighbourhoods, pawn masks, castling tables, piece orders.
#pragma once

#include <array>
#include <initializer_list>
#include <cstdint>

#include "constants.h"

namespace board {

namespace detail {

inline constexpr int rayStep[8][2] = {
    {0, 1}, {0, -1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},  // file, rank steps
};

constexpr Bitboard jumps(int square, const int (*steps)[2], int count) {
    Bitboard result = 0;
    int file = square % 8, rank = square / 8;
    for (int i = 0; i < count; ++i) {
        int f = file + steps[i][0], r = rank + steps[i][1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8) result |= Bitboard{1} << (f + 8 * r);
    }
    return result;
}

constexpr std::array<std::array<Bitboard, 64>, 8> makeRays() {
    std::array<std::array<Bitboard, 64>, 8> rays{};
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 64; ++s) {
            Bitboard ray = 0;
            int f = s % 8 + rayStep[d][0], r = s / 8 + rayStep[d][1];
            while (f >= 0 && f < 8 && r >= 0 && r < 8) {
                ray |= Bitboard{1} << (f + 8 * r);
                f += rayStep[d][0];
                r += rayStep[d][1];
            }
            rays[d][s] = ray;
        }
    return rays;
}

inline constexpr int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
inline constexpr int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr std::array<Bitboard, 64> makeJumps(const int (*steps)[2]) {
    std::array<Bitboard, 64> masks{};
    for (int s = 0; s < 64; ++s) masks[s] = jumps(s, steps, 8);
    return masks;
}

}  // namespace detail

// Rays[direction][square]: squares from square to the board edge, square itself excluded.
inline constexpr std::array<std::array<Bitboard, 64>, 8> Rays = detail::makeRays();
inline constexpr std::array<Bitboard, 64> KnightMasks = detail::makeJumps(detail::knightSteps);
inline constexpr std::array<Bitboard, 64> KingMasks = detail::makeJumps(detail::kingSteps);

namespace detail {
constexpr std::array<Bitboard, 64> makeLines(std::initializer_list<uint8_t> dirs) {
    std::array<Bitboard, 64> lines{};
    for (int s = 0; s < 64; ++s)
        for (uint8_t d : dirs) lines[s] |= Rays[d][s];
    return lines;
}
}  // namespace detail

// The diagonals and the rank and file through each square, as on an empty board.
inline constexpr std::array<Bitboard, 64> BishopLines = detail::makeLines({northWest, northEast, southWest, southEast});
inline constexpr std::array<Bitboard, 64> RookLines = detail::makeLines({north, south, west, east});

inline constexpr Piece pieceTypes[6] = {Pawn, Knight, Bishop, Rook, Queen, King};
inline constexpr Piece piecePromotions[4] = {Queen, Rook, Bishop, Knight};

// Filled once by the board initialiser (InitBoard), read-only afterwards.
extern Bitboard PawnPushesMasks[2][64];
extern Bitboard PawnAttacksMasks[2][64];
extern uint8_t castling[2][2];
extern Bitboard castlingMask[2][2];
extern Square castlingSquares[2][2][3];

namespace detail {
// A ray's last square never blocks anything beyond itself: the squares that can block
// are the ray's squares that have a ray of their own onwards.
constexpr std::array<Bitboard, 64> makeBlockers(std::initializer_list<uint8_t> dirs) {
    std::array<Bitboard, 64> blockers{};
    for (int s = 0; s < 64; ++s)
        for (uint8_t d : dirs)
            for (int x = 0; x < 64; ++x)
                if (((Rays[d][s] >> x) & 1) && Rays[d][x]) blockers[s] |= Bitboard{1} << x;
    return blockers;
}
}  // namespace detail

// The occupancy bits that can change a slider's reach from each square.
inline constexpr std::array<Bitboard, 64> BishopBlockers =
    detail::makeBlockers({northWest, northEast, southWest, southEast});
inline constexpr std::array<Bitboard, 64> RookBlockers = detail::makeBlockers({north, south, west, east});

// Slider attacks by lookup: for each square the blocker mask, whose bits in the
// occupancy become an index into the shared attack table, either gathered by PEXT or
// multiplied by a magic number whose product's top bits (shifted down by `shift`) are
// the index.
struct SliderEntry {
    Bitboard mask;
    Bitboard magic;
    uint32_t offset;
    uint32_t shift;
};

// Both slider families in one table, a slot for each subset of each square's mask:
// 102400 for the rooks, 5248 for the bishops.
struct SliderTable {
    SliderEntry rook[64];
    SliderEntry bishop[64];
    Bitboard attacks[102400 + 5248];
};

// PEXT numbers the subsets in carry-rippler order; Magic indexes them by RookMagics
// and BishopMagics.
enum class SliderIndexing { Pext, Magic };

void fillSliderTable(SliderTable& table, SliderIndexing indexing);

// The engine's table, filled with the indexing that the build looks up with.
extern SliderTable sliderTable;

// The table fillers, exposed so the initialiser can run them in order.
void fillCastlingTables();
void fillPawnMasks();
void fillSliderTables();  // sliderTable, indexed the way this build looks up

}  // namespace board
