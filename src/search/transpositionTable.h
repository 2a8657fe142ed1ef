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
    // The search that wrote the slot. A slot of an earlier search reads as empty,
    // so clearing the table is one counter step instead of a pass over 45 MB.
    uint8_t generation;
    int16_t Value;
    board::Move BestMove;
};

extern TranspositionTable transpositionTable[ttSize];
extern uint8_t ttGeneration;

// The slot of a hash as the search sees it: all zero when an earlier search wrote it.
inline TranspositionTable ttSlot(uint64_t hash) {
    const TranspositionTable& entry = transpositionTable[hash % ttSize];
    return entry.generation == ttGeneration ? entry : TranspositionTable{};
}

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
    const TranspositionTable entry = ttSlot(hash);
    if (entry.Depth <= depth && entry.Age <= age)
        transpositionTable[hash % ttSize] = TranspositionTable{hash, age, depth, flag, ttGeneration, value, bestmove};
}

// Both read the slot without a key test.
inline board::Move GetBestMove(uint64_t hash) { return ttSlot(hash).BestMove; }
inline uint8_t GetFlagScore(uint64_t hash) { return ttSlot(hash).Flag; }

// Permille of the first 1000 slots that the current search has written.
inline int hashfull() {
    int used = 0;
    for (uint64_t i = 0; i < 1000; ++i) used += transpositionTable[i].generation == ttGeneration;
    return used;
}

// Empties every slot.
void clearTranspositionTable();

// Asks for the table to be backed by huge pages and touches it once, so that the
// first searches do not pay for tens of thousands of page faults.
void prepareTranspositionTable();

}  // namespace search
