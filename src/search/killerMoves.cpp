#include "search/killerMoves.h"

#include <algorithm>

namespace search {

void clearKillerMoves() { std::fill(&killerMoves[0][0], &killerMoves[0][0] + killerMovesMaxPly * 2, board::Move{}); }

}  // namespace search
