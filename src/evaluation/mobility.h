// Mobility of knights, bishops and rooks: the squares their attack sets cover, own pieces excluded.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/weights.h"

namespace evaluation {

// The union of the attack sets of some pieces of one type, own pieces included.
template <board::Piece piece>
inline board::Bitboard reachOf(board::Bitboard pieces, board::Bitboard occupied) {
    board::Bitboard attacks = 0;
    while (pieces) {
        const board::Square square = board::PopLowestBit(pieces);
        if constexpr (piece == board::Knight) attacks |= board::KnightMasks[square];
        else if constexpr (piece == board::Bishop) attacks |= board::detail::bishopReach(square, occupied);
        else attacks |= board::detail::rookReach(square, occupied);
    }
    return attacks;
}

// Squares covered by all pieces of one type and colour, each square counted once.
// The own pieces come off the union once: the same as taking them off each set.
template <board::Piece piece>
inline int mobilityOf(const board::Board& b, board::Color color) {
    return board::PopCount(reachOf<piece>(b.Bitboards[color][piece], b.occupied) & ~b.ownPieces(color));
}

// A position's attack unions, kept to score the positions one move away. A union
// stays the same in the child when its pieces did not move and no square whose
// occupancy changed lies in it: a slider's attack set ends at its first blocker,
// so only the squares it covers can change it.
struct ReachCache {
    board::Bitboard occupied;
    board::Bitboard pieces[2][3];  // [colour][Knight, Bishop, Rook]
    board::Bitboard reach[2][3];

    explicit ReachCache(const board::Board& b) : occupied(b.occupied) {
        for (board::Color c : {board::White, board::Black}) {
            fill<board::Knight>(b, c);
            fill<board::Bishop>(b, c);
            fill<board::Rook>(b, c);
        }
    }

    template <board::Piece piece>
    void fill(const board::Board& b, board::Color c) {
        pieces[c][piece - board::Knight] = b.Bitboards[c][piece];
        reach[c][piece - board::Knight] = reachOf<piece>(b.Bitboards[c][piece], b.occupied);
    }

    // mobilityOf for a child position of the cached one.
    template <board::Piece piece>
    int mobilityOf(const board::Board& child, board::Color c, board::Bitboard changed) const {
        const int i = piece - board::Knight;
        const board::Bitboard now = child.Bitboards[c][piece];
        const bool same = now == pieces[c][i] && (piece == board::Knight || (reach[c][i] & changed) == 0);
        const board::Bitboard attacks = same ? reach[c][i] : reachOf<piece>(now, child.occupied);
        return board::PopCount(attacks & ~child.ownPieces(c));
    }
};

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
