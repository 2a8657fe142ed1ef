// Attack queries: where a piece of a colour may go from a square, and whether a square is attacked.
#pragma once

#include "board.h"

#if defined(__BMI2__)
#include <immintrin.h>
#endif

namespace board {

namespace detail {

// Slider ray up to and including the first blocker. Rays that raise the square index
// take the lowest blocker, the others the highest; the sentinel bit stands in for an
// empty ray, whose end square has an empty ray in that direction.
inline Bitboard rayUp(uint8_t dir, Square s, Bitboard occupied) {
    const Bitboard ray = Rays[dir][s];
    return ray ^ Rays[dir][LowestBit((occupied & ray) | (Bitboard{1} << 63))];
}
inline Bitboard rayDown(uint8_t dir, Square s, Bitboard occupied) {
    const Bitboard ray = Rays[dir][s];
    return ray ^ Rays[dir][HighestBit((occupied & ray) | Bitboard{1})];
}

// The ray walk over all four directions of a slider: it fills the lookup tables.
inline Bitboard walkBishop(Square s, Bitboard occupied) {
    return rayUp(northWest, s, occupied) | rayUp(northEast, s, occupied) | rayDown(southWest, s, occupied) |
           rayDown(southEast, s, occupied);
}
inline Bitboard walkRook(Square s, Bitboard occupied) {
    return rayUp(north, s, occupied) | rayUp(east, s, occupied) | rayDown(south, s, occupied) |
           rayDown(west, s, occupied);
}

// Magic lookups, compiled in every build so that a build with PEXT checks them too.
inline uint32_t magicIndex(const SliderEntry& e, Bitboard occupied) {
    return static_cast<uint32_t>(((occupied & e.mask) * e.magic) >> e.shift);
}
inline Bitboard magicBishop(const SliderTable& table, Square s, Bitboard occupied) {
    const SliderEntry& e = table.bishop[s];
    return table.attacks[e.offset + magicIndex(e, occupied)];
}
inline Bitboard magicRook(const SliderTable& table, Square s, Bitboard occupied) {
    const SliderEntry& e = table.rook[s];
    return table.attacks[e.offset + magicIndex(e, occupied)];
}

#if defined(__BMI2__)
// Where PEXT is one instruction it gathers the index without a multiplication.
inline constexpr SliderIndexing buildIndexing = SliderIndexing::Pext;
inline Bitboard bishopReach(Square s, Bitboard occupied) {
    const SliderEntry& e = sliderTable.bishop[s];
    return sliderTable.attacks[e.offset + _pext_u64(occupied, e.mask)];
}
inline Bitboard rookReach(Square s, Bitboard occupied) {
    const SliderEntry& e = sliderTable.rook[s];
    return sliderTable.attacks[e.offset + _pext_u64(occupied, e.mask)];
}
#else
inline constexpr SliderIndexing buildIndexing = SliderIndexing::Magic;
inline Bitboard bishopReach(Square s, Bitboard occupied) { return magicBishop(sliderTable, s, occupied); }
inline Bitboard rookReach(Square s, Bitboard occupied) { return magicRook(sliderTable, s, occupied); }
#endif

}  // namespace detail

inline Bitboard Board::GetBishopAttacks(Square square, Color color) const {
    return detail::bishopReach(square, occupied) & ~ownPieces(color);
}

inline Bitboard Board::GetRookAttacks(Square square, Color color) const {
    return detail::rookReach(square, occupied) & ~ownPieces(color);
}

inline Bitboard Board::GetKnightAttacks(Square square, Color color) const {
    return KnightMasks[square] & ~ownPieces(color);
}

inline Bitboard Board::GetPawnAttacks(Square square, Color color) const {
    if (color == WhiteToMove) {
        const Bitboard enPassantMask = Enpassant != 0 ? SquareBit(Enpassant) : 0;
        return PawnAttacksMasks[color][square] & (enemies | enPassantMask);
    }
    return PawnAttacksMasks[color][square] & friends;
}

inline Bitboard Board::GetPawnPushes(Square square, Color color) const {
    // A blocked single step blocks the double step too. Shifting the bit (not the
    // index) keeps a pawn on the last rank from naming a square past the board.
    const Bitboard bit = Bitboard{1} << square;
    const Bitboard front = color == White ? bit << 8 : bit >> 8;
    if (occupied & front) return 0;
    return PawnPushesMasks[color][square] & ~occupied;
}

// Inlined into every caller in native builds, where the searches' instruction counts
// are measured; WebAssembly keeps one copy, as its download is counted in bytes.
#if defined(__EMSCRIPTEN__)
inline bool Board::IsUnderAttack(Square square, Color color) const {
#else
[[gnu::always_inline]] inline bool Board::IsUnderAttack(Square square, Color color) const {
#endif
    // A side without a king asks about square 64: nothing attacks it.
    if (square >= 64) return false;
    const Bitboard* them = Bitboards[color ^ 1];
    // The table lookups first; a slider family is looked at only when one of its
    // pieces stands on a line through the square.
    if (KnightMasks[square] & them[Knight]) return true;
    if (PawnAttacksMasks[color][square] & them[Pawn]) return true;
    if (KingMasks[square] & them[King]) return true;
    const Bitboard diagonal = (them[Bishop] | them[Queen]) & BishopLines[square];
    if (diagonal && (detail::bishopReach(square, occupied) & diagonal)) return true;
    const Bitboard straight = (them[Rook] | them[Queen]) & RookLines[square];
    return straight && (detail::rookReach(square, occupied) & straight);
}

// Own squares that a move may leave only after the king test: all of them while the
// king is attacked, else the king's own square, the pawns that may take en passant
// (which empties a second square), and the rays from the king that hold an enemy
// slider of the ray's kind. Leaving any other square cannot open a line to the king,
// and a capture puts the mover on the captured square, so the blocker stays.
inline Bitboard Board::KingExposure(Color color) const {
    const Square king = KingSquare(color);
    if (king >= 64) return 0;  // nothing attacks the missing king
    if (IsUnderAttack(king, color)) return ~Bitboard{0};
    const Bitboard* mine = Bitboards[color];
    const Bitboard* them = Bitboards[color ^ 1];
    Bitboard exposure = mine[King];
    if (Enpassant != 0) exposure |= PawnAttacksMasks[color ^ 1][Enpassant] & mine[Pawn];
    const Bitboard diagonal = (them[Bishop] | them[Queen]) & BishopLines[king];
    const Bitboard straight = (them[Rook] | them[Queen]) & RookLines[king];
    if (diagonal)
        for (uint8_t dir : {southWest, southEast, northWest, northEast})
            if (Rays[dir][king] & diagonal) exposure |= Rays[dir][king];
    if (straight)
        for (uint8_t dir : {north, south, west, east})
            if (Rays[dir][king] & straight) exposure |= Rays[dir][king];
    return exposure;
}

inline bool NeedsKingTest(Move move, Bitboard exposure) { return ((exposure >> move.From()) & 1) != 0; }

inline bool Board::AnyUnderAttack(Color color, const Square* squares, int count) const {
    for (int i = 0; i < count; ++i)
        if (IsUnderAttack(squares[i], color)) return true;
    return false;
}

// The king's steps, and standard chess's castling targets (Chess960's castlings are
// generated apart).
inline Bitboard Board::GetKingAttacks(Square square, Color color) const {
    Bitboard attacks = KingMasks[square];
    const bool kingsideOK = CanCastle(color, CastleShort) && !Chess960Castling &&
                            !(occupied & castlingMask[color][CastleShort]) &&
                            !AnyUnderAttack(color, castlingSquares[color][CastleShort], 3);
    const bool queensideOK = CanCastle(color, CastleLong) && !Chess960Castling &&
                             !(occupied & castlingMask[color][CastleLong]) &&
                             !AnyUnderAttack(color, castlingSquares[color][CastleLong], 3);
    if (kingsideOK) attacks |= Bitboard{1} << castlingSquares[color][CastleShort][1];
    if (queensideOK) attacks |= Bitboard{1} << castlingSquares[color][CastleLong][0];
    return attacks & ~ownPieces(color);
}

}  // namespace board
