// Pawn structure: what depends on the pawns alone (kept in the pawn table the
// caller hands in), and the passed pawns' terms that depend on the other pieces.
#pragma once

#include "evaluation/game/king.h"
#include "evaluation/game/pawnTable.h"
#include "evaluation/game/trace.h"

namespace evaluation::game {

// The pawns-only terms of one side, its passed pawns added to `passed`.
template <class T>
void pawnStructure(State<T>& s, Color c, Bitboard& passed) {
    const Color them = c ^ 1;
    const Bitboard ours = s.pieces(c)[board::Pawn], theirs = s.pieces(them)[board::Pawn];
    for (Bitboard left = ours; left;) {
        const Square sq = board::PopLowestBit(left);
        const int f = fileOf(sq), rr = relativeRank(c, sq);
        s.add(c, PawnSquare + squareIndex(c, sq));
        const bool doubled = (ours & forwardFile[c][sq]) != 0;
        const bool isolated = (ours & adjacentFiles(f)) == 0;
        const Bitboard supporters = board::PawnAttacksMasks[them][sq] & ours;
        const Bitboard phalanx = ours & adjacentFiles(f) & (Bitboard{0xFF} << (8 * rankOf(sq)));
        if (doubled) s.add(c, PawnDoubled);
        if (isolated) s.add(c, PawnIsolated);
        if (supporters | phalanx) s.add(c, PawnConnected + rr);
        // Backward: no pawn beside or behind on the neighbouring files can come to
        // its defence, and an enemy pawn holds the square in front.
        else if (!isolated && (ours & adjacentFiles(f) & ~ranksAhead(c, rankOf(sq))) == 0 && rr < 6 &&
                 (board::PawnAttacksMasks[c][sq + (c == board::White ? 8 : -8)] & theirs))
            s.add(c, PawnBackward);
        if (!doubled && (theirs & passedSpan[c][sq]) == 0) {
            s.add(c, PassedPawn + rr);
            passed |= board::SquareBit(sq);
        }
    }
}

// The pawn structure, and each king's shelter and storm.
template <class T>
void evaluatePawns(State<T>& s) {
    const Bitboard white = s.pieces(board::White)[board::Pawn], black = s.pieces(board::Black)[board::Pawn];
    if constexpr (T::enabled) {
        pawnStructure(s, board::White, s.passed);
        pawnStructure(s, board::Black, s.passed);
        kingShelter(s, board::White);
        kingShelter(s, board::Black);
    } else {
        PawnEntry& e = s.pawnTable->of(white, black);
        if (e.pawns[0] != white || e.pawns[1] != black) {
            State<T> p(s.b, s.trace);
            Bitboard passed = 0;
            pawnStructure(p, board::White, passed);
            pawnStructure(p, board::Black, passed);
            e = {{white, black}, passed, p.score[board::White] - p.score[board::Black], {0, 0}, {0, 0}};
        }
        s.score[board::White] += e.score;
        s.passed = e.passed;
        for (Color c : {board::White, board::Black}) {
            const uint8_t king = static_cast<uint8_t>(s.b.KingSquare(c) + 1);
            if (e.kings[c] != king) {
                State<T> k(s.b, s.trace);
                kingShelter(k, c);
                e.shelter[c] = k.score[c];
                e.kings[c] = king;
            }
            s.score[c] += e.shelter[c];
        }
    }
}

// The passed pawns' terms that depend on the other pieces: the path to promotion,
// and how near each king is to the square in front of the pawn.
template <class T>
void passedPawns(State<T>& s, Color c) {
    const Color them = c ^ 1;
    const Square ownKing = s.b.KingSquare(c), enemyKing = s.b.KingSquare(them);
    for (Bitboard left = s.passed & s.pieces(c)[board::Pawn]; left;) {
        const Square sq = board::PopLowestBit(left);
        const int rr = relativeRank(c, sq);
        const int stop = sq + (c == board::White ? 8 : -8);
        if ((forwardFile[c][sq] & s.b.occupied) == 0) s.add(c, PassedFreePath + rr);
        if (ownKing < 64) s.add(c, PassedOwnKing + rr, distance(ownKing, stop));
        if (enemyKing < 64) s.add(c, PassedEnemyKing + rr, distance(enemyKing, stop));
    }
}

}  // namespace evaluation::game
