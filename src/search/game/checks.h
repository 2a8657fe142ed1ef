// Whether a move gives check, before it is made: for the pruning that spares checks.
#pragma once

#include "board/board.h"

namespace search::game {

// Whether a move gives check, seen before it is made: the squares from which each
// piece type checks their king, and the pieces of ours that shield it from a slider
// of ours (a move of one of them may check by discovery). Castling, en passant and
// promotions, rare, are worked out square by square.
struct CheckSquares {
    board::Bitboard of[7];
    board::Bitboard discoverers = 0;
    board::Square king;
    CheckSquares(const board::Board& b, board::Color them) : king(b.KingSquare(them)) {
        using namespace board;
        if (king >= 64) {
            for (Bitboard& s : of) s = 0;
            return;
        }
        const Color us = them ^ 1;
        of[None] = of[King] = 0;
        of[Pawn] = PawnAttacksMasks[them][king];
        of[Knight] = KnightMasks[king];
        of[Bishop] = detail::bishopReach(king, b.occupied);
        of[Rook] = detail::rookReach(king, b.occupied);
        of[Queen] = of[Bishop] | of[Rook];
        const Bitboard mine = b.GetAll(us);
        const Bitboard straight = b.Bitboards[us][Rook] | b.Bitboards[us][Queen];
        const Bitboard diagonal = b.Bitboards[us][Bishop] | b.Bitboards[us][Queen];
        // A lone piece of ours between the king and a slider of ours is in the reach of both.
        for (Bitboard s = detail::rookReach(king, 0) & straight & ~of[Rook]; s;)
            discoverers |= of[Rook] & detail::rookReach(PopLowestBit(s), b.occupied) & mine;
        for (Bitboard s = detail::bishopReach(king, 0) & diagonal & ~of[Bishop]; s;)
            discoverers |= of[Bishop] & detail::bishopReach(PopLowestBit(s), b.occupied) & mine;
    }

    bool gives(const board::Board& b, board::Move m) const {
        const board::MoveFlag f = m.Flag();
        // Promotion, CapturePromotion and EnpassantCapture are the flags from Promotion on.
        if (f == board::KingCastle || f == board::QueenCastle || f >= board::Promotion ||
            ((discoverers >> m.From()) & 1))
            return exactly(b, m);
        return (of[m.Piece()] >> m.To()) & 1;
    }

private:
    // The board after m, as far as checks go: occupancy and our sliders.
    bool exactly(const board::Board& b, board::Move m) const {
        using namespace board;
        if (king >= 64) return false;
        const Color us = b.WhiteToMove;
        const Square from = m.From(), to = m.To();
        Bitboard occupied = b.occupied;
        Bitboard straight = b.Bitboards[us][Rook] | b.Bitboards[us][Queen];
        Bitboard diagonal = b.Bitboards[us][Bishop] | b.Bitboards[us][Queen];
        const MoveFlag f = m.Flag();
        if (f == KingCastle || f == QueenCastle) {
            const uint8_t side = f == KingCastle ? CastleShort : CastleLong;
            const Square rookFrom = b.CastleRookFrom(us, side), rookTo = detail::castleRookTo[us][side];
            occupied = (occupied & ~SquareBit(from) & ~SquareBit(rookFrom)) | SquareBit(to) | SquareBit(rookTo);
            straight = (straight & ~SquareBit(rookFrom)) | SquareBit(rookTo);
        } else {
            occupied = (occupied & ~SquareBit(from)) | SquareBit(to);
            if (f == EnpassantCapture) occupied &= ~SquareBit(detail::enPassantVictim(us, to));
            straight &= ~SquareBit(from);
            diagonal &= ~SquareBit(from);
            const Piece placed = m.Promotion() != None ? m.Promotion() : m.Piece();
            if (placed == Rook || placed == Queen) straight |= SquareBit(to);
            if (placed == Bishop || placed == Queen) diagonal |= SquareBit(to);
            if (placed == Knight && ((KnightMasks[to] >> king) & 1)) return true;
            if (placed == Pawn && ((PawnAttacksMasks[us][to] >> king) & 1)) return true;
        }
        return ((detail::rookReach(king, occupied) & straight) | (detail::bishopReach(king, occupied) & diagonal)) != 0;
    }
};

}  // namespace search::game
