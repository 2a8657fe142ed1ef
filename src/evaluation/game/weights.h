// The game evaluation's weights: one table of middlegame/endgame pairs, its terms
// named below. The values live in gameWeightValues.h, which the tuner writes.
#pragma once

#include <cstdint>

namespace evaluation::game {

// A middlegame and an endgame value packed in one integer, so that a term adds
// both with one addition: the endgame value in the low half, the middlegame value
// in the high half (less the borrow of a negative low half).
using Score = int32_t;
constexpr Score S(int mg, int eg) { return static_cast<Score>(static_cast<uint32_t>(mg) << 16) + eg; }
constexpr int egOf(Score s) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(s))); }
constexpr int mgOf(Score s) {
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(s) + 0x8000u) >> 16));
}

// Every term and the number of weights it has. Tables by square hold 32 entries:
// rank by rank from the side's own first rank, files a-d (e-h mirrored).
#define KESTRUM_GAME_TERMS(X)                                                       \
    X(Material, 6) /* by piece: none, pawn, knight, bishop, rook, queen */          \
    X(PawnSquare, 32)                                                               \
    X(KnightSquare, 32)                                                             \
    X(BishopSquare, 32)                                                             \
    X(RookSquare, 32)                                                               \
    X(QueenSquare, 32)                                                              \
    X(KingSquare, 32)                                                               \
    X(KnightMobility, 9) /* by safe squares reached */                              \
    X(BishopMobility, 14)                                                           \
    X(RookMobility, 15)                                                             \
    X(QueenMobility, 28)                                                            \
    X(BishopPair, 1)                                                                \
    X(RookOpenFile, 1)                                                              \
    X(RookHalfOpenFile, 1)                                                          \
    X(QueenOpenFile, 1)                                                             \
    X(QueenHalfOpenFile, 1)                                                         \
    X(RookOnSeventh, 1)                                                             \
    X(KnightOutpost, 1)                                                             \
    X(BishopOutpost, 1)                                                             \
    X(ThreatByPawn, 6) /* by the piece attacked */                                  \
    X(ThreatByMinor, 6)                                                             \
    X(ThreatByRook, 6)                                                              \
    X(Hanging, 1) /* attacked and not defended */                                   \
    X(PawnIsolated, 1)                                                              \
    X(PawnDoubled, 1)                                                               \
    X(PawnBackward, 1)                                                              \
    X(PawnConnected, 8)  /* by relative rank */                                     \
    X(PassedPawn, 8)     /* by relative rank */                                     \
    X(PassedFreePath, 8) /* nothing on the squares to promotion */                  \
    X(PassedOwnKing, 8)  /* per square of distance to the stop square */            \
    X(PassedEnemyKing, 8)                                                           \
    X(KingShelter, 8) /* by the nearest own pawn's rank on each file by the king */ \
    X(KingStorm, 8)   /* by the nearest enemy pawn's rank on those files */         \
    X(KingOpenFile, 1)                                                              \
    X(KingAttackers, 8)  /* by the number of pieces attacking the king's zone */    \
    X(KingZoneAttack, 6) /* per zone square attacked, by attacker */                \
    X(SafeCheck, 6)      /* by checking piece */                                    \
    X(Tempo, 1)

enum Term : int {
#define KESTRUM_TERM_OFFSET(name, size) name, name##End_ = name + (size)-1,
    KESTRUM_GAME_TERMS(KESTRUM_TERM_OFFSET)
#undef KESTRUM_TERM_OFFSET
        termCount
};

struct TermInfo {
    const char* name;
    int offset;
    int size;
};

inline constexpr TermInfo termInfo[] = {
#define KESTRUM_TERM_INFO(name, size) {#name, name, size},
    KESTRUM_GAME_TERMS(KESTRUM_TERM_INFO)
#undef KESTRUM_TERM_INFO
};

}  // namespace evaluation::game
