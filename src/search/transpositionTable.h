// The transposition table: one directly indexed slot per hash, no buckets.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/move.h"
#include "search/bound.h"

namespace search {

// The table's flags are the shared bound kinds.
inline constexpr uint8_t TTExact = BoundExact;
inline constexpr uint8_t TTLowerBound = BoundLower;
inline constexpr uint8_t TTUpperBound = BoundUpper;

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

// A slot as the table stores it: three words, each read and written whole, so that
// search threads share the table without locks. The first word is the key mixed
// with the other two: a slot that two writers tore apart reads as another
// position's, never as a wrong entry of this one.
struct TTSlot {
    std::atomic<uint64_t> check;
    std::atomic<uint64_t> data;  // Age, Depth, Flag, generation, Value from the low byte up
    std::atomic<uint64_t> move;
};

extern TTSlot transpositionTable[ttSize];
// Changes only between searches, while no search thread runs.
extern uint8_t ttGeneration;

inline uint8_t slotGeneration(uint64_t data) { return static_cast<uint8_t>(data >> 24); }

// The slot of a hash as the search sees it: all zero when an earlier search wrote it.
inline TranspositionTable ttSlot(uint64_t hash) {
    const TTSlot& slot = transpositionTable[hash % ttSize];
    const uint64_t data = slot.data.load(std::memory_order_relaxed);
    const uint64_t move = slot.move.load(std::memory_order_relaxed);
    const uint64_t check = slot.check.load(std::memory_order_relaxed);
    if (slotGeneration(data) != ttGeneration) return TranspositionTable{};
    return TranspositionTable{check ^ data ^ move,
                              static_cast<uint8_t>(data),
                              static_cast<uint8_t>(data >> 8),
                              static_cast<uint8_t>(data >> 16),
                              slotGeneration(data),
                              static_cast<int16_t>(static_cast<uint16_t>(data >> 32)),
                              board::Move(static_cast<uint32_t>(move))};
}

inline void storeSlot(uint64_t hash, const TranspositionTable& entry) {
    const uint64_t data = uint64_t{entry.Age} | uint64_t{entry.Depth} << 8 | uint64_t{entry.Flag} << 16 |
                          uint64_t{entry.generation} << 24 | uint64_t{static_cast<uint16_t>(entry.Value)} << 32;
    const uint64_t move = entry.BestMove.Value;
    TTSlot& slot = transpositionTable[hash % ttSize];
    slot.check.store(entry.Hash ^ data ^ move, std::memory_order_relaxed);
    slot.data.store(data, std::memory_order_relaxed);
    slot.move.store(move, std::memory_order_relaxed);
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
        storeSlot(hash, TranspositionTable{hash, age, depth, flag, ttGeneration, value, bestmove});
}

// Both read the slot without a key test.
inline board::Move GetBestMove(uint64_t hash) { return ttSlot(hash).BestMove; }
inline uint8_t GetFlagScore(uint64_t hash) { return ttSlot(hash).Flag; }

// Permille of the first 1000 slots that the current search has written.
inline int hashfull() {
    int used = 0;
    for (uint64_t i = 0; i < 1000; ++i)
        used += slotGeneration(transpositionTable[i].data.load(std::memory_order_relaxed)) == ttGeneration;
    return used;
}

// Empties every slot.
void clearTranspositionTable();

// Asks for the table to be backed by huge pages and touches it once, so that the
// first searches do not pay for tens of thousands of page faults.
void prepareTranspositionTable();

}  // namespace search
