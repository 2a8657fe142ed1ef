// Move ordering of the game search: the table move, good captures by exchange and
// victim, killers and the counter move, quiet moves by their histories, bad
// captures last; and the history updates after a node's search.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "board/board.h"
#include "search/game/parameters.h"
#include "search/game/see.h"
#include "search/game/table.h"
#include "search/game/thread.h"

namespace search::game {

inline constexpr int tableMoveScore = 1 << 30;
inline constexpr int goodCaptureScore = 1 << 28;
inline constexpr int killerScore = 1 << 27;
inline constexpr int badCaptureScore = -(1 << 28);

// No capture, no promotion: castling counts as quiet.
inline bool isQuiet(board::Move m) {
    const board::MoveFlag f = m.Flag();
    return f == board::QuietMoves || f == board::DoublePawnPush || f == board::KingCastle || f == board::QueenCastle;
}

// The continuation tables of the moves one and two plies back.
struct Continuations {
    PieceTo* one;
    PieceTo* two;
};

inline int quietScore(const Thread& t, board::Color c, board::Move m, const Continuations& cont) {
    return t.history[c][m.From()][m.To()] + (*cont.one)[m.Piece()][m.To()] + (*cont.two)[m.Piece()][m.To()];
}

// Hands out a node's moves in stages, so that a node cut off by its first moves
// never scores the rest: the table move, good captures and queen promotions, the
// killers and the counter move, the other quiet moves by history, then the losing
// captures and underpromotions. scores[] of a handed-out move tells its stage.
class MovePicker {
public:
    MovePicker(const Thread& t, const board::Board& b, board::MoveList& moves, int* scores, uint16_t tableMove, int ply,
               board::Move counter, const Continuations& cont)
        : t_(t), b_(b), moves_(moves), scores_(scores), tableMove_(tableMove), cont_(cont) {
        refutations_[0] = t.killers[ply][0];
        refutations_[1] = t.killers[ply][1];
        refutations_[2] = counter;
        // Captures and promotions to the front, quiet moves behind them.
        int front = 0;
        for (int i = 0; i < moves.Index; ++i)
            if (!isQuiet(moves.List[i])) std::swap(moves.List[i], moves.List[front++]);
        quietStart_ = quietCursor_ = front;
    }

    // The stages in the order they hand out moves; the scoring stages hand out none.
    enum class Stage {
        TableMove,
        ScoreCaptures,
        GoodCaptures,  // and queen promotions
        Refutations,   // the killers and the counter move
        ScoreQuiets,
        Quiets,
        BadCaptures,  // and underpromotions
        Done,
    };

    // The next move, or an empty move when none is left; k is its index in the list.
    board::Move next(int& k) {
        for (;;) {
            switch (stage_) {
                case Stage::TableMove:
                    stage_ = Stage::ScoreCaptures;
                    if (tableMove_ == 0) break;
                    for (int i = 0; i < moves_.Index; ++i)
                        if (matchesPacked(moves_.List[i], tableMove_))
                            return i < quietStart_ ? takeCapture(i, tableMoveScore, k)
                                                   : takeQuiet(i, tableMoveScore, k);
                    break;
                case Stage::ScoreCaptures:
                    for (int i = captureCursor_; i < quietStart_; ++i) scores_[i] = captureScore(moves_.List[i]);
                    stage_ = Stage::GoodCaptures;
                    break;
                case Stage::GoodCaptures: {
                    const int best = bestOf(captureCursor_, quietStart_);
                    if (best >= 0 && scores_[best] >= goodCaptureScore) return takeCapture(best, scores_[best], k);
                    stage_ = Stage::Refutations;
                    break;
                }
                case Stage::Refutations:
                    // Killers and the counter move, where they are quiet moves of this position.
                    while (refutation_ < 3) {
                        const board::Move m = refutations_[refutation_];
                        const int score = killerScore + 2 - refutation_;
                        ++refutation_;
                        if (m.IsEmpty() ||
                            (refutation_ == 3 && (m.SameMove(refutations_[0]) || m.SameMove(refutations_[1]))))
                            continue;
                        for (int i = quietCursor_; i < moves_.Index; ++i)
                            if (moves_.List[i].SameMove(m)) return takeQuiet(i, score, k);
                    }
                    stage_ = Stage::ScoreQuiets;
                    break;
                case Stage::ScoreQuiets:
                    // Past late move pruning only checks are still searched: no need to sort.
                    for (int i = quietCursor_; i < moves_.Index; ++i)
                        scores_[i] = skipQuiets_ ? 0 : quietScore(t_, b_.WhiteToMove, moves_.List[i], cont_);
                    stage_ = Stage::Quiets;
                    break;
                case Stage::Quiets: {
                    const int best = skipQuiets_ ? (quietCursor_ < moves_.Index ? quietCursor_ : -1)
                                                 : bestOf(quietCursor_, moves_.Index);
                    if (best >= 0) return takeQuiet(best, scores_[best], k);
                    stage_ = Stage::BadCaptures;
                    break;
                }
                case Stage::BadCaptures: {
                    const int best = bestOf(captureCursor_, quietStart_);
                    if (best >= 0) return takeCapture(best, scores_[best], k);
                    stage_ = Stage::Done;
                    break;
                }
                case Stage::Done: return board::Move{};
            }
        }
    }

    // Past late move pruning: the quiet moves are still handed out, unscored and
    // unsorted, for the moves that give check.
    void skipQuiets() { skipQuiets_ = true; }

    // The score the stages would give m, for a list ordered otherwise (the root's).
    int scoreOf(board::Move m) const {
        if (matchesPacked(m, tableMove_)) return tableMoveScore;
        if (!isQuiet(m)) return captureScore(m);
        for (int i = 0; i < 3; ++i)
            if (m.SameMove(refutations_[i])) return killerScore + 2 - i;
        return quietScore(t_, b_.WhiteToMove, m, cont_);
    }

private:
    int captureScore(board::Move m) const {
        if (m.Flag() == board::Promotion || m.Flag() == board::CapturePromotion)
            return m.Promotion() == board::Queen ? goodCaptureScore + 2 * seeValue[board::Queen] + seeValue[m.Capture()]
                                                 : badCaptureScore - 1000 + seeValue[m.Promotion()];
        // The exchange alone says good or bad; victim and history order within each,
        // the history shifted to stay positive so that it never moves a capture across.
        const bool good = seeAtLeast(b_, m, goodCaptureThreshold);
        const int victim = seeValue[m.Flag() == board::EnpassantCapture ? board::Pawn : m.Capture()];
        const int history = t_.captureHistory[m.Piece()][m.To()][m.Capture()];
        const int tail = victimWeight * victim + (history + historyLimit) / captureHistoryDivisor;
        return (good ? goodCaptureScore : badCaptureScore) + tail;
    }
    static_assert(victimWeight * seeValue[board::Queen] + 2 * historyLimit / captureHistoryDivisor <
                  goodCaptureScore - killerScore);

    // The index of the best-scored move of [from, to), -1 if the range is empty.
    int bestOf(int from, int to) const {
        int best = from < to ? from : -1;
        for (int i = from + 1; i < to; ++i)
            if (scores_[i] > scores_[best]) best = i;
        return best;
    }

    // Handed-out moves are swapped to the front of their part of the list.
    board::Move takeAt(int i, int& cursor, int score, int& k) {
        std::swap(moves_.List[i], moves_.List[cursor]);
        std::swap(scores_[i], scores_[cursor]);
        scores_[cursor] = score;
        k = cursor++;
        return moves_.List[k];
    }
    board::Move takeCapture(int i, int score, int& k) { return takeAt(i, captureCursor_, score, k); }
    board::Move takeQuiet(int i, int score, int& k) { return takeAt(i, quietCursor_, score, k); }

    const Thread& t_;
    const board::Board& b_;
    board::MoveList& moves_;
    int* scores_;
    uint16_t tableMove_;
    const Continuations& cont_;
    board::Move refutations_[3];
    int quietStart_ = 0;
    int captureCursor_ = 0;
    int quietCursor_ = 0;
    Stage stage_ = Stage::TableMove;
    int refutation_ = 0;
    bool skipQuiets_ = false;
};

// What pruning and late move reductions read of a handed-out move k: its picker
// score. The root's list is ordered by rank (scores[] holds the ranks there), so its
// moves get the score the picker would have given them.
inline int orderScoreOf(bool root, const MovePicker& picker, const int* scores, int k, board::Move m) {
    return root ? picker.scoreOf(m) : scores[k];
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

inline int historyBonus(int depth) {
    return std::min(bonusQuadratic * depth * depth + bonusLinear * depth + bonusBase, bonusMax);
}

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
