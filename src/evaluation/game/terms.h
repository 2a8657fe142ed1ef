// The game evaluation, written once for the engine (no trace) and the tuner
// (a trace of every weight's coefficient).
#pragma once

#include "evaluation/game/endgame.h"
#include "evaluation/game/eval.h"
#include "evaluation/game/king.h"
#include "evaluation/game/pawns.h"
#include "evaluation/game/pieces.h"
#include "evaluation/game/trace.h"

namespace evaluation::game {

// Each piece type's weight in the phase; a full set of pieces weighs fullPhaseWeight.
inline constexpr int phaseWeight[7] = {0, 0, 1, 1, 2, 4, 0};
inline constexpr int fullPhaseWeight = 24;

// The phase: the middlegame's share of the blend, from 0 (kings and pawns alone)
// to 256 (a full set of pieces, or more by promotion).
inline int phaseOf(const board::Board& b) {
    int weight = 0;
    for (board::Piece p : {board::Knight, board::Bishop, board::Rook, board::Queen})
        weight += phaseWeight[p] * board::PopCount(b.Bitboards[board::White][p] | b.Bitboards[board::Black][p]);
    weight = weight > fullPhaseWeight ? fullPhaseWeight : weight;
    return (weight * 256 + fullPhaseWeight / 2) / fullPhaseWeight;
}

// From White's side, before the turn's sign.
// Without a trace, pawns is the pawn table to use; the tuner's trace needs none.
template <class T>
int evaluateWhite(const board::Board& b, T& trace, PawnTable* pawns) {
    using board::Black;
    using board::White;
    if (int ruled = 0; ruledScore(b, ruled)) {
        if constexpr (T::enabled) trace.special = true;
        return ruled;
    }

    State<T> s(b, trace);
    s.pawnTable = pawns;
    for (Color c : {White, Black}) {
        const Bitboard* own = s.pieces(c);
        s.pawnAttacks[c] = pawnAttackSet(c, own[board::Pawn]);
        s.attacks[c][board::Pawn] = s.pawnAttacks[c];
        const Square king = b.KingSquare(c);
        s.attacks[c][board::King] = king < 64 ? board::KingMasks[king] : 0;
        s.kingZone[c] = s.attacks[c][board::King] | board::SquareBit(king);
    }
    for (Color c : {White, Black})
        s.mobilityArea[c] = ~(s.pieces(c)[board::Pawn] | s.pieces(c)[board::King] | s.pawnAttacks[c ^ 1]);

    evaluatePawns(s);
    for (Color c : {White, Black}) evaluatePieces(s, c);
    for (Color c : {White, Black}) {
        Bitboard* a = s.attacks[c];
        a[0] = a[board::Pawn] | a[board::Knight] | a[board::Bishop] | a[board::Rook] | a[board::Queen] | a[board::King];
    }
    for (Color c : {White, Black}) {
        evaluateThreats(s, c);
        passedPawns(s, c);
        kingAttack(s, c);
    }
    s.add(b.WhiteToMove, Tempo);

    const Score total = s.score[White] - s.score[Black];
    const int mg = mgOf(total), eg = egOf(total);
    const int phase = phaseOf(b);
    const int scale = endgameScale(b, eg >= 0 ? White : Black);
    if constexpr (T::enabled) {
        trace.phase = phase;
        trace.scale = scale;
        trace.special = scale == 0;
    }
    if (scale == 0) return 0;
    return (mg * phase * 64 + eg * scale * (256 - phase)) / (256 * 64);
}

// The score fades as the halfmove clock nears the fifty-move rule: progress pays.
inline int clockFade(const board::Board& b) { return 200 - (b.HalfmoveClock < 100 ? b.HalfmoveClock : 100); }

// White's score faded by the clock and held within bounds.
inline int fadedScore(const board::Board& b, int white) {
    int score = white * clockFade(b) / 200;
    if (score > maxStaticScore) score = maxStaticScore;
    if (score < -maxStaticScore) score = -maxStaticScore;
    return score;
}

// The evaluation's result from White's score: faded, bounded, from the side to move's view.
inline int16_t finalScore(const board::Board& b, int white) {
    const int score = fadedScore(b, white);
    return static_cast<int16_t>(b.WhiteToMove == board::White ? score : -score);
}

template <class T>
int16_t evaluate(const board::Board& b, T& trace, PawnTable* pawns = nullptr) {
    if constexpr (T::enabled) trace.fade = clockFade(b);
    const int white = evaluateWhite(b, trace, pawns);
    if constexpr (T::enabled) trace.score = fadedScore(b, white);
    return finalScore(b, white);
}

}  // namespace evaluation::game
