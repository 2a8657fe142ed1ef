/*
 * Plays out the captures on one square over bitboards and stops as soon as the answer to the
 * threshold is settled. A single gathering of attackers from both sides starts the exchange; after
 * each capture the used piece leaves the occupancy and the sliders it uncovered are added. The
 * board itself is never changed.
 */
#include "search/game/see.h"

namespace search::game {

namespace {

board::Bitboard attackersOf(const board::Board& b, board::Square s, board::Bitboard occupied) {
    using namespace board;
    const Bitboard* w = b.Bitboards[White];
    const Bitboard* k = b.Bitboards[Black];
    const Bitboard diagonal = detail::bishopReach(s, occupied), straight = detail::rookReach(s, occupied);
    // Pawn masks are crossed: a white pawn attacks s from the squares a black pawn on s would
    // attack.
    return (PawnAttacksMasks[Black][s] & w[Pawn]) | (PawnAttacksMasks[White][s] & k[Pawn]) |
           (KnightMasks[s] & (w[Knight] | k[Knight])) | (KingMasks[s] & (w[King] | k[King])) |
           (diagonal & (w[Bishop] | k[Bishop] | w[Queen] | k[Queen])) |
           (straight & (w[Rook] | k[Rook] | w[Queen] | k[Queen]));
}

}  // namespace

bool seeAtLeast(const board::Board& b, board::Move move, int threshold) {
    using namespace board;
    // Castling and promotions are never losing exchanges here.
    const MoveFlag flag = move.Flag();
    if (flag == KingCastle || flag == QueenCastle || flag == Promotion || flag == CapturePromotion)
        return threshold <= 0;
    const Square from = move.From(), to = move.To();
    // The generator stores no captured piece for en passant: the victim is a pawn.
    const Piece victim = flag == EnpassantCapture ? Pawn : move.Capture();
    int swap = seeValue[victim] - threshold;
    // Even with no recapture the victim falls short of the threshold.
    if (swap < 0) return false;
    swap = seeValue[move.Piece()] - swap;
    // Losing the moved piece for nothing more still leaves the threshold met.
    if (swap <= 0) return true;

    Bitboard occupied = b.occupied ^ SquareBit(from) ^ SquareBit(to);
    if (flag == EnpassantCapture) occupied ^= SquareBit(detail::enPassantVictim(b.WhiteToMove, to));
    Bitboard attackers = attackersOf(b, to, occupied) & occupied;
    Color side = b.WhiteToMove;
    const Bitboard diagonalSliders =
        b.Bitboards[White][Bishop] | b.Bitboards[Black][Bishop] | b.Bitboards[White][Queen] | b.Bitboards[Black][Queen];
    const Bitboard straightSliders =
        b.Bitboards[White][Rook] | b.Bitboards[Black][Rook] | b.Bitboards[White][Queen] | b.Bitboards[Black][Queen];
    // 1 while the mover meets the threshold, flipped with each capture.
    int result = 1;
    for (;;) {
        side ^= 1;
        attackers &= occupied;
        const Bitboard mine = attackers & b.GetAll(side);
        if (!mine) break;
        result ^= 1;
        Piece piece = Pawn;
        for (; piece < King; ++piece)
            if (mine & b.Bitboards[side][piece]) break;
        if (piece == King) {
            // The king takes last: only when the other side has nothing left to take back.
            return (attackers & ~mine & occupied) ? result ^ 1 : result;
        }
        // With a pawn worth 100 and a knight 300, NxP guarded by a pawn at threshold 0 gives 100,
        // then 200, then 100 - 200 = -100: below result 0, so it fails. Comparing with result
        // gives ties to the mover.
        swap = seeValue[piece] - swap;
        if (swap < result) break;
        const Bitboard taker = mine & b.Bitboards[side][piece];
        // Clears only the lowest bit, so a second piece of the same kind can still take later.
        occupied ^= taker & (0 - taker);
        // Sliders behind the piece that took join in.
        if (piece == Pawn || piece == Bishop || piece == Queen)
            attackers |= detail::bishopReach(to, occupied) & diagonalSliders;
        if (piece == Rook || piece == Queen) attackers |= detail::rookReach(to, occupied) & straightSliders;
    }
    return result != 0;
}

}  // namespace search::game
