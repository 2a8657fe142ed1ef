// The game search's transposition table: buckets of four entries in one cache line,
// sized by the Hash option, kept from move to move. Each entry is two words written
// whole; the first holds the key mixed with the second, so an entry torn by two
// threads writing at once reads as another position's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/move.h"
#include "search/bound.h"

namespace search::game {

inline constexpr int defaultHashMB = 16;
inline constexpr int maxHashMB = 1024;

// An entry as a probe hands it out. The move is kept in 16 bits (packMove) and
// matched against generated moves before it is played.
struct TableEntry {
    uint16_t move = 0;
    int16_t score = 0;
    int16_t eval = 0;
    uint8_t depth = 0;
    uint8_t bound = BoundNone;
};

// 16 bits that name a move among the moves of its position: from, to, the promotion,
// and whether it castles (in Chess960 the king's step to g1 and castling can both be f1g1).
inline uint16_t packMove(board::Move m) {
    const bool castles = m.Flag() == board::KingCastle || m.Flag() == board::QueenCastle;
    return m.IsEmpty()
               ? 0
               : static_cast<uint16_t>(m.From() | m.To() << 6 | (m.Promotion() & 3) << 12 | castles << 14 | 1u << 15);
}
inline bool matchesPacked(board::Move m, uint16_t packed) { return packed != 0 && packMove(m) == packed; }

// An entry's two words: the data, and the key mixed with it, each written whole.
struct TableSlot {
    std::atomic<uint64_t> check{0};  // key ^ data
    std::atomic<uint64_t> data{0};
};

// data: move 16 bits, score 16, eval 16, depth 8, then generation (6 bits) and bound (2).
inline uint64_t packTableData(uint16_t move, int score, int eval, int depth, int bound, uint8_t generation) {
    return uint64_t{move} | uint64_t{static_cast<uint16_t>(score)} << 16 | uint64_t{static_cast<uint16_t>(eval)} << 32 |
           uint64_t{static_cast<uint8_t>(depth)} << 48 | uint64_t{static_cast<uint8_t>(generation << 2 | bound)} << 56;
}

// The slot's entry when it is key's: a slot whose words come from two stores reads
// as another key's.
bool readSlot(const TableSlot& s, uint64_t key, TableEntry& entry);

// Sets the size in megabytes (1..maxHashMB) and empties the table. Only while no search runs.
void setHashSize(int megabytes);
int hashSizeMB();
// Empties the table ("ucinewgame", "Clear Hash"). Only while no search runs.
void clearTable();
// A new search begins: entries of earlier searches become the first to replace.
void newSearchGeneration();

bool probeTable(uint64_t key, TableEntry& entry);
void storeTable(uint64_t key, int score, int eval, int depth, int bound, board::Move move);
// Per mille of a sample of entries written by the running search.
int tableHashfull();
// Brings the key's bucket towards the cache ahead of the probe.
void prefetchTable(uint64_t key);

}  // namespace search::game
