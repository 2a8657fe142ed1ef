/*
 * Fills the key tables from one seed and computes a board's hash from scratch by XORing together
 * the keys of what is on it. The keys must be drawn before the first hash is taken, and drawing
 * them again makes hashes computed earlier incomparable with new ones.
 */
#include "zobrist.h"

#include <chrono>
#include <random>

#include "board.h"

namespace board {

uint64_t whiteToMoveZobrist;
uint64_t pieceSquareZobrist[2][7][64];
uint64_t castleRightsZobrist[2][2];

namespace {

// splitmix64: small, fast and well spread for 64-bit keys.
uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void generateZobristConstants(uint64_t seed) {
    // One state runs through all the draws, so their order is part of the result: reordering the
    // loops gives the same seed different keys.
    uint64_t state = seed;
    whiteToMoveZobrist = nextRandom(state);
    for (int color = 0; color < 2; ++color)
        for (Piece piece : pieceTypes)
            for (int square = 0; square < 64; ++square) pieceSquareZobrist[color][piece][square] = nextRandom(state);
    for (int color = 0; color < 2; ++color)
        for (int side = 0; side < 2; ++side) castleRightsZobrist[color][side] = nextRandom(state);
}

void generateZobristConstants() {
    std::random_device device;
    // The clock is mixed in because a random_device may be deterministic on some platforms.
    const uint64_t seed = (uint64_t{device()} << 32) ^ device() ^
                          static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    generateZobristConstants(seed);
}

void Board::calcZobristHash() {
    uint64_t hash = WhiteToMove == White ? whiteToMoveZobrist : 0;
    const int order[4][2] = {{White, CastleShort}, {White, CastleLong}, {Black, CastleShort}, {Black, CastleLong}};
    for (const auto& right : order)
        if (CanCastle(static_cast<Color>(right[0]), static_cast<uint8_t>(right[1])))
            hash ^= castleRightsZobrist[right[0]][right[1]];
    hash ^= Enpassant;
    for (int color = 0; color < 2; ++color)
        for (Piece piece : pieceTypes) {
            // A copy, since popping bits empties it.
            Bitboard pieces = Bitboards[color][piece];
            while (pieces) hash ^= pieceSquareZobrist[color][piece][PopLowestBit(pieces)];
        }
    Hash = hash;
}

}  // namespace board
