// King safety: the pawn shelter and storm on the king's files, the pieces that
// attack the squares around it, and the checks the other side can give safely.
#pragma once

#include "evaluation/game/trace.h"
#include "evaluation/game/pieces.h"

namespace evaluation::game {

// The shelter and storm of colour c's king.
template <class T>
void kingShelter(State<T>& s, Color c) {
    const Square king = s.b.KingSquare(c);
    if (king >= 64) return;
    const Color them = c ^ 1;
    const Bitboard own = s.pieces(c)[board::Pawn], enemy = s.pieces(them)[board::Pawn];
    // Pawns level with the king or ahead of it.
    const Bitboard front = ranksAhead(c, rankOf(king)) | (Bitboard{0xFF} << (8 * rankOf(king)));
    int centre = fileOf(king);
    centre = centre < 1 ? 1 : centre > 6 ? 6 : centre;
    for (int f = centre - 1; f <= centre + 1; ++f) {
        const Bitboard mine = own & front & fileMask(f), theirs = enemy & front & fileMask(f);
        // The nearest pawn to the king: the lowest for White, the highest for Black.
        const auto nearest = [c](Bitboard b) { return c == board::White ? board::LowestBit(b) : board::HighestBit(b); };
        s.add(c, KingShelter + (mine ? relativeRank(c, nearest(mine)) : 0));
        s.add(c, KingStorm + (theirs ? relativeRank(c, nearest(theirs)) : 0));
    }
    if (((own | enemy) & fileMask(fileOf(king))) == 0) s.add(c, KingOpenFile);
}

// Colour c attacking the other king.
template <class T>
void kingAttack(State<T>& s, Color c) {
    const Color them = c ^ 1;
    const Square king = s.b.KingSquare(them);
    if (king >= 64) return;
    const int attackers = s.kingAttackers[c];
    s.add(c, KingAttackers + (attackers < 7 ? attackers : 7));
    if (attackers >= 2)
        for (board::Piece p = board::Knight; p <= board::Queen; ++p) s.add(c, KingZoneAttack + p, s.zoneAttacks[c][p]);
    const Bitboard safe = ~s.attacks[them][0] & ~s.b.GetAll(c);
    const Bitboard diagonal = pieceAttacks<board::Bishop>(king, s.b.occupied);
    const Bitboard straight = pieceAttacks<board::Rook>(king, s.b.occupied);
    const Bitboard* a = s.attacks[c];
    s.add(c, SafeCheck + board::Knight, board::PopCount(board::KnightMasks[king] & a[board::Knight] & safe));
    s.add(c, SafeCheck + board::Bishop, board::PopCount(diagonal & a[board::Bishop] & safe));
    s.add(c, SafeCheck + board::Rook, board::PopCount(straight & a[board::Rook] & safe));
    s.add(c, SafeCheck + board::Queen, board::PopCount((diagonal | straight) & a[board::Queen] & safe));
}

}  // namespace evaluation::game
