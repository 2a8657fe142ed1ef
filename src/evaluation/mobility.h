// Mobility of knights, bishops and rooks: the squares their attack sets cover, own pieces excluded.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/weights.h"

namespace evaluation {

// Squares covered by all pieces of one type and colour, each square counted once.
// The own pieces come off the union once: the same as taking them off each set.
template <board::Piece piece>
inline int mobilityOf(const board::Board& b, board::Color color) {
    board::Bitboard pieces = b.Bitboards[color][piece];
    board::Bitboard attacks = 0;
    while (pieces) {
        const board::Square square = board::PopLowestBit(pieces);
        if constexpr (piece == board::Knight) attacks |= board::KnightMasks[square];
        else if constexpr (piece == board::Bishop) attacks |= board::detail::bishopReach(square, b.occupied);
        else attacks |= board::detail::rookReach(square, b.occupied);
    }
    return board::PopCount(attacks & ~b.ownPieces(color));
}

inline int getMobilityPiece(const board::Board& b, board::Piece piece, board::Color color) {
    switch (piece) {
        case board::Knight: return mobilityOf<board::Knight>(b, color);
        case board::Bishop: return mobilityOf<board::Bishop>(b, color);
        case board::Rook: return mobilityOf<board::Rook>(b, color);
        default: return 0;
    }
}

// White's mobility minus Black's for one piece type, unweighted.
inline int64_t mobilityDifference(const board::Board& b, board::Piece piece) {
    return getMobilityPiece(b, piece, board::White) - getMobilityPiece(b, piece, board::Black);
}

inline int64_t getMobilityEval(const board::Board& b, board::Piece piece, int phase) {
    return mobilityDifference(b, piece) * mobilityWeights[phase][piece];
}

}  // namespace evaluation
