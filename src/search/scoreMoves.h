// Move ordering: ordering scores in each move's top byte, and the best-first pick.
#pragma once

#include <cstdint>
#include <utility>

#include "board/board.h"
#include "search/counterMoves.h"
#include "search/historyMoves.h"
#include "search/killerMoves.h"
#include "search/mvv_lva.h"
#include "search/see.h"

namespace search {

// By the 3-bit promotion field: the queen gets the largest value and so the lowest score.
inline constexpr uint8_t promotionValue[8] = {0, 0, 1, 2, 3, 4, 0, 0};

inline uint8_t scoreMove(board::Board& b, board::Move move, board::Move oldBestMove, board::Color color) {
    if (move.SameMove(oldBestMove)) return 255;
    switch (move.Flag()) {
        case board::Promotion:
        case board::CapturePromotion: return static_cast<uint8_t>(255 - promotionValue[move.Promotion()]);
        case board::Capture:
        case board::EnpassantCapture: {
            const SeeResult result = seeCapture(b, move);
            if (!result.legal) return 0;
            if (result.value > 0) return static_cast<uint8_t>(244 + result.value);
            return result.value == 0 ? 244 : 1;
        }
        default: break;
    }
    const int killer = isKillerMove(b.Ply, move);
    if (killer > 0) return static_cast<uint8_t>(242 + killer);
    if (isCounterMove(color, move)) return 242;
    return static_cast<uint8_t>(getHistoryMove(color, move) + 2);  // wraps: 254 gives 0
}

// oldBestMove is the hash move, or 0 (which matches no generated move).
inline void scoreMoves(board::Board& b, board::MoveList& moves, board::Move oldBestMove) {
    const board::Color color = b.WhiteToMove;
    for (int i = 0; i < moves.Index; ++i) moves.List[i].SetScore(scoreMove(b, moves.List[i], oldBestMove, color));
}

inline void scoreCaptures(board::MoveList& moves) {
    for (int i = 0; i < moves.Index; ++i) moves.List[i].SetScore(getMVV_LVA(moves.List[i]));
}

// Brings the best-scored of the moves k.. to position k; ties go to the one nearest
// the front, and a list whose scores are all 0 keeps its order.
inline void pickMove(board::MoveList& moves, int k) {
    int pick = k;
    uint8_t best = 0;
    for (int i = k; i < moves.Index; ++i) {
        const uint8_t score = moves.List[i].GetScore();
        if (score > best) {
            best = score;
            pick = i;
        }
    }
    std::swap(moves.List[k], moves.List[pick]);
}

}  // namespace search
