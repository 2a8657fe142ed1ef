// Zobrist hashing keys, drawn anew on every run (or from a fixed seed for reproducible runs).
#pragma once

#include <cstdint>

namespace board {

extern uint64_t whiteToMoveZobrist;
extern uint64_t pieceSquareZobrist[2][7][64];
extern uint64_t castleRightsZobrist[2][2];

// Draws all keys from a per-run random seed.
void generateZobristConstants();
// Draws all keys from the given seed: the same seed gives the same keys.
void generateZobristConstants(uint64_t seed);

}  // namespace board
