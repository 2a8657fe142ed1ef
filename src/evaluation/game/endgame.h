// Endgames the weights do not know: material that cannot mate (a draw), a lone
// king to be driven to the edge (or, against bishop and knight, to a corner of
// the bishop's colour), and drawish endings whose endgame score is scaled down.
#pragma once

#include "board/board.h"
#include "evaluation/game/masks.h"

namespace evaluation::game {

inline int count(const board::Board& b, Color c, board::Piece p) { return board::PopCount(b.Bitboards[c][p]); }

// How far a square is from the centre: 0 on the four centre squares, 6 in a corner.
constexpr int centreDistance(int sq) {
    const int f = fileOf(sq), r = rankOf(sq);
    return (f < 4 ? 3 - f : f - 4) + (r < 4 ? 3 - r : r - 4);
}

// Neither side can mate: no pawns, rooks or queens, at most a minor piece each,
// or against a bare king two knights (no mate can be forced) or bishops of one colour.
inline bool cannotMate(const board::Board& b) {
    const Bitboard* w = b.Bitboards[board::White];
    const Bitboard* k = b.Bitboards[board::Black];
    if (w[board::Pawn] | k[board::Pawn] | w[board::Rook] | k[board::Rook] | w[board::Queen] | k[board::Queen])
        return false;
    const int minors[2] = {board::PopCount(w[board::Knight] | w[board::Bishop]),
                           board::PopCount(k[board::Knight] | k[board::Bishop])};
    if (minors[0] <= 1 && minors[1] <= 1) return true;
    for (Color c : {board::White, board::Black})
        if (minors[c ^ 1] == 0) {
            const Bitboard bishops = b.Bitboards[c][board::Bishop];
            if (minors[c] == 2 && count(b, c, board::Knight) == 2) return true;
            if (b.Bitboards[c][board::Knight] == 0 && ((bishops & darkSquares) == 0 || (bishops & ~darkSquares) == 0))
                return true;
        }
    return false;
}

// The score, from the strong side's view, of a bare king against mating material:
// the material, then the lone king nearer the edge (the right corner against bishop
// and knight) and the kings closer together.
inline int mateDrive(const board::Board& b, Color strong) {
    const Square loser = b.KingSquare(strong ^ 1), winner = b.KingSquare(strong);
    const Bitboard* own = b.Bitboards[strong];
    int score = 900 + 100 * count(b, strong, board::Pawn) + 320 * count(b, strong, board::Knight) +
                330 * count(b, strong, board::Bishop) + 500 * count(b, strong, board::Rook) +
                950 * count(b, strong, board::Queen);
    score += 10 * (7 - distance(winner, loser));
    if (own[board::Bishop] && own[board::Knight] && !own[board::Rook] && !own[board::Queen] && !own[board::Pawn] &&
        board::PopCount(own[board::Bishop]) == 1) {
        // Mate is forced only in a corner of the bishop's colour.
        const bool dark = (own[board::Bishop] & darkSquares) != 0;
        const int a = dark ? board::A1 : board::H1, z = dark ? board::H8 : board::A8;
        const int corner = distance(loser, a) < distance(loser, z) ? distance(loser, a) : distance(loser, z);
        score += 40 * (7 - corner) + 5 * centreDistance(loser);
    } else {
        score += 20 * centreDistance(loser);
    }
    return score;
}

// Pieces enough to mate a bare king: a queen or rook, bishop and knight, or
// bishops on both colours. (Pawns alone are left to the weights.)
inline bool canMateBareKing(const board::Board& b, Color c) {
    const Bitboard* own = b.Bitboards[c];
    if (own[board::Queen] | own[board::Rook]) return true;
    if (own[board::Bishop] && own[board::Knight]) return true;
    return (own[board::Bishop] & darkSquares) && (own[board::Bishop] & ~darkSquares);
}

// The positions the rules score before any weight, from White's view: material
// that cannot mate (a draw), and a bare king against mating material. False for
// the rest. Every evaluation of the game search puts these in front.
inline bool ruledScore(const board::Board& b, int& white) {
    if (cannotMate(b)) {
        white = 0;
        return true;
    }
    for (Color c : {board::White, board::Black}) {
        const Color them = c ^ 1;
        if ((b.GetAll(them) & ~b.Bitboards[them][board::King]) == 0 && canMateBareKing(b, c)) {
            const int score = mateDrive(b, c);
            white = c == board::White ? score : -score;
            return true;
        }
    }
    return false;
}

// A rook pawn (or several on one rook file) with a bishop of the wrong colour, or
// none, against a bare king that holds the promotion corner: a draw.
inline bool wrongRookPawn(const board::Board& b, Color strong) {
    const Bitboard* own = b.Bitboards[strong];
    const Bitboard pawns = own[board::Pawn];
    if (!pawns || (own[board::Knight] | own[board::Rook] | own[board::Queen])) return false;
    if (board::PopCount(own[board::Bishop]) > 1) return false;
    const bool aFile = (pawns & ~board::FileA) == 0, hFile = (pawns & ~board::FileH) == 0;
    if (!aFile && !hFile) return false;
    const int corner = strong == board::White ? (aFile ? board::A8 : board::H8) : (aFile ? board::A1 : board::H1);
    if (own[board::Bishop] && ((own[board::Bishop] & darkSquares) != 0) == ((darkSquares >> corner) & 1)) return false;
    return distance(b.KingSquare(strong ^ 1), corner) <= 1;
}

inline int nonPawnMaterial(const board::Board& b, Color c) {
    return 3 * (count(b, c, board::Knight) + count(b, c, board::Bishop)) + 5 * count(b, c, board::Rook) +
           9 * count(b, c, board::Queen);
}

// The endgame score's scale out of 64, for the side it favours.
inline int endgameScale(const board::Board& b, Color strong) {
    const Color weak = strong ^ 1;
    const Bitboard* own = b.Bitboards[strong];
    const Bitboard* other = b.Bitboards[weak];
    const bool weakBare = (b.GetAll(weak) & ~other[board::King]) == 0;
    if (weakBare && wrongRookPawn(b, strong)) return 0;
    // Without pawns, a minor piece ahead (or less) seldom wins.
    if (!own[board::Pawn] && nonPawnMaterial(b, strong) - nonPawnMaterial(b, weak) <= 3)
        return nonPawnMaterial(b, strong) <= 3 ? 2 : 12;
    // Bishops of opposite colours.
    if (board::PopCount(own[board::Bishop]) == 1 && board::PopCount(other[board::Bishop]) == 1 &&
        ((own[board::Bishop] & darkSquares) != 0) != ((other[board::Bishop] & darkSquares) != 0)) {
        const bool onlyBishops = nonPawnMaterial(b, strong) == 3 && nonPawnMaterial(b, weak) == 3;
        return onlyBishops ? 24 : 48;
    }
    return 64;
}

}  // namespace evaluation::game
