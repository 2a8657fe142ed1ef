// The game evaluation's pawn table: the pawns-only terms and the kings' shelters by
// pawn structure. Each search thread owns one, kept from move to move.
#pragma once

#include <cstdint>

#include "board/bitboard.h"
#include "evaluation/game/weights.h"

namespace evaluation::game {

// One entry per pawn structure; both sides' pawn sets are the key, so a hit is
// exact. An empty entry is the structure without pawns, whose score is zero.
// Each king's shelter is kept too, for the king square it was found for (stored
// plus one: zero is none).
struct PawnEntry {
    board::Bitboard pawns[2];
    board::Bitboard passed;
    Score score;
    Score shelter[2];
    uint8_t kings[2];
};
inline constexpr int pawnTableSize = 8192;

struct PawnTable {
    PawnEntry entries[pawnTableSize]{};

    static int indexOf(board::Bitboard white, board::Bitboard black) {
        const uint64_t key = (white * 0x9E3779B97F4A7C15ULL) ^ (black * 0xC2B2AE3D27D4EB4FULL);
        return static_cast<int>((key >> 40) & (pawnTableSize - 1));
    }
    PawnEntry& of(board::Bitboard white, board::Bitboard black) { return entries[indexOf(white, black)]; }
    const PawnEntry& of(board::Bitboard white, board::Bitboard black) const { return entries[indexOf(white, black)]; }
};

}  // namespace evaluation::game
