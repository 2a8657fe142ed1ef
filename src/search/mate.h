// How both searches report a mate: MateValue less the game's plies to the mate,
// counted from the game's first ply (not from the root), beyond every static score.
#pragma once

#include <cstdint>

namespace search {

inline constexpr int16_t MateValue = 32700;

// No static score of either evaluation gets past this; every mate score lies beyond it.
inline constexpr int MateThreshold = 30000;

// Moves to mate from the root for a score of a root at rootPly: N > 0 when the side
// to move mates in N, -N when it is mated in N, 0 for no mate (and for a root that
// is already mated).
inline int mateMoves(int16_t score, int rootPly) {
    const int magnitude = score < 0 ? -score : score;
    if (magnitude <= MateThreshold) return 0;
    const int plies = MateValue - magnitude - rootPly;
    if (plies < 0) return 0;
    return score > 0 ? (plies + 1) / 2 : -(plies / 2);
}

}  // namespace search
