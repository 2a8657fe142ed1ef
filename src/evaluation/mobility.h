// Mobility of knights, bishops and rooks: the squares their attack sets cover, own pieces excluded.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/weights.h"

namespace evaluation {

// Squares covered by all pieces of one type and colour, each square counted once.
inline int getMobilityPiece(const board::Board& b, board::Piece piece, board::Color color) {
    board::Bitboard pieces = b.Bitboards[color][piece];
    board::Bitboard attacks = 0;
    while (pieces) {
        const board::Square square = board::PopLowestBit(pieces);
        switch (piece) {
            case board::Knight: attacks |= b.GetKnightAttacks(square, color); break;
            case board::Bishop: attacks |= b.GetBishopAttacks(square, color); break;
            case board::Rook: attacks |= b.GetRookAttacks(square, color); break;
            default: break;
        }
    }
    return board::PopCount(attacks);
}

// White's mobility minus Black's for one piece type, unweighted.
inline int64_t mobilityDifference(const board::Board& b, board::Piece piece) {
    return getMobilityPiece(b, piece, board::White) - getMobilityPiece(b, piece, board::Black);
}

inline int64_t getMobilityEval(const board::Board& b, board::Piece piece, int phase) {
    return mobilityDifference(b, piece) * mobilityWeights[phase][piece];
}

}  // namespace evaluation
