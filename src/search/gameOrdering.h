// Move ordering of the game search: the table move, good captures by exchange and
// victim, killers and the counter move, quiet moves by their histories, bad
// captures last; and the history updates after a node's search.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "board/board.h"
#include "search/gameSee.h"
#include "search/gameTable.h"
#include "search/gameThread.h"

namespace search::game {

inline constexpr int historyLimit = 16384;

inline constexpr int tableMoveScore = 1 << 30;
inline constexpr int goodCaptureScore = 1 << 28;
inline constexpr int killerScore = 1 << 27;
inline constexpr int badCaptureScore = -(1 << 28);

// The continuation tables of the moves one and two plies back.
struct Continuations {
    PieceTo* one;
    PieceTo* two;
};

inline int quietScore(const Thread& t, board::Color c, board::Move m, const Continuations& cont) {
    return t.history[c][m.From()][m.To()] + (*cont.one)[m.Piece()][m.To()] + (*cont.two)[m.Piece()][m.To()];
}

// Scores moves[first..] for ordering into scores.
inline void scoreMoves(const Thread& t, const board::Board& b, board::MoveList& moves, int* scores, uint16_t tableMove,
                       int ply, board::Move counter, const Continuations& cont) {
    const board::Color c = b.WhiteToMove;
    const board::Move* killers = t.killers[ply];
    for (int i = 0; i < moves.Index; ++i) {
        const board::Move m = moves.List[i];
        int s;
        if (matchesPacked(m, tableMove)) {
            s = tableMoveScore;
        } else if (m.Flag() == board::Promotion || m.Flag() == board::CapturePromotion) {
            s = m.Promotion() == board::Queen ? goodCaptureScore + 2 * seeValue[board::Queen] + seeValue[m.Capture()]
                                              : badCaptureScore - 1000 + seeValue[m.Promotion()];
        } else if (m.Capture() != board::None || m.Flag() == board::EnpassantCapture) {
            const int victim = seeValue[m.Flag() == board::EnpassantCapture ? board::Pawn : m.Capture()];
            const int tail = 8 * victim + t.captureHistory[m.Piece()][m.To()][m.Capture()] / 16;
            s = (seeAtLeast(b, m, -50) ? goodCaptureScore : badCaptureScore) + tail;
        } else if (m.SameMove(killers[0])) {
            s = killerScore + 2;
        } else if (m.SameMove(killers[1])) {
            s = killerScore + 1;
        } else if (m.SameMove(counter)) {
            s = killerScore;
        } else {
            s = quietScore(t, c, m, cont);
        }
        scores[i] = s;
    }
}

// Brings the best-scored of moves k.. to k.
inline board::Move pickNext(board::MoveList& moves, int* scores, int k) {
    int best = k;
    for (int i = k + 1; i < moves.Index; ++i)
        if (scores[i] > scores[best]) best = i;
    std::swap(moves.List[k], moves.List[best]);
    std::swap(scores[k], scores[best]);
    return moves.List[k];
}

inline int historyBonus(int depth) { return std::min(16 * depth * depth + 32 * depth + 16, 1600); }

// Moves an entry towards +-historyLimit by bonus, slower the nearer it is.
inline void addHistory(int16_t& entry, int bonus) {
    entry = static_cast<int16_t>(entry + bonus - entry * std::abs(bonus) / historyLimit);
}

inline void updateQuiet(Thread& t, board::Color c, board::Move m, int bonus, const Continuations& cont) {
    addHistory(t.history[c][m.From()][m.To()], bonus);
    addHistory((*cont.one)[m.Piece()][m.To()], bonus);
    addHistory((*cont.two)[m.Piece()][m.To()], bonus);
}

inline void updateCapture(Thread& t, board::Move m, int bonus) {
    addHistory(t.captureHistory[m.Piece()][m.To()][m.Capture()], bonus);
}

}  // namespace search::game
