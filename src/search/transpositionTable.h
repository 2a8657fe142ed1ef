// The transposition table: one directly indexed slot per hash, no buckets.
#pragma once

#include <cstdint>

#include "board/move.h"

namespace search {

inline constexpr uint8_t TTExact = 0;
inline constexpr uint8_t TTLowerBound = 1;
inline constexpr uint8_t TTUpperBound = 2;

// The probe's "no usable value"; no score the search produces equals it.
inline constexpr int16_t NoHashEntry = -32768;

inline constexpr uint64_t ttSize = 1864135;

struct TranspositionTable {
    uint64_t Hash;
    uint8_t Age;  // the halfmove clock when stored
    uint8_t Depth;
    uint8_t Flag;
    int16_t Value;
    board::Move BestMove;
};

extern TranspositionTable transpositionTable[ttSize];

inline TranspositionTable& ttSlot(uint64_t hash) { return transpositionTable[hash % ttSize]; }

// A value to return from the node, or NoHashEntry; a usable entry that cannot
// answer still hands back its move.
inline int16_t probeHash(uint64_t hash, int16_t alpha, int16_t beta, uint8_t depth, board::Move& move,
                         uint8_t age) {
    const TranspositionTable entry = ttSlot(hash);
    if (entry.Hash != hash || entry.Age < age) return NoHashEntry;
    if (entry.Depth < depth) {
        move = entry.BestMove;
        return NoHashEntry;
    }
    if (entry.Flag == TTExact) return entry.Value;
    if (entry.Flag == TTUpperBound && entry.Value <= alpha) return alpha;
    if (entry.Flag == TTLowerBound && entry.Value >= beta) return beta;
    move = entry.BestMove;
    return NoHashEntry;
}

// The stored key takes no part in the replacement test: depth and age decide.
inline void recordHash(uint64_t hash, int16_t value, uint8_t depth, uint8_t flag, board::Move bestmove, uint8_t age) {
    TranspositionTable& entry = ttSlot(hash);
    if (entry.Depth <= depth && entry.Age <= age) entry = TranspositionTable{hash, age, depth, flag, value, bestmove};
}

// Both read the slot without a key test.
inline board::Move GetBestMove(uint64_t hash) { return ttSlot(hash).BestMove; }
inline uint8_t GetFlagScore(uint64_t hash) { return ttSlot(hash).Flag; }

void clearTranspositionTable();

}  // namespace search
