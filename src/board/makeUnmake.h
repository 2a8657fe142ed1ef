// Playing a move in place and taking it back. Irreversible state comes back from the unmake stack.
#pragma once

#include "board.h"
#include "zobrist.h"

namespace board {

namespace detail {

inline constexpr Bitboard castleRookBits[2][2] = {
    {0xA0ULL, 0x09ULL},                                // White: h1+f1, a1+d1
    {0xA000000000000000ULL, 0x0900000000000000ULL},  // Black: h8+f8, a8+d8
};
inline constexpr Square castleRookSquares[2][2][2] = {{{H1, F1}, {A1, D1}}, {{H8, F8}, {A8, D8}}};

// The square of the pawn taken en passant. Generated moves always put it on the
// board; the mask keeps a hand-made move from indexing past the key table.
inline Square enPassantVictim(Color mover, Square to) {
    return static_cast<Square>((mover == White ? to - 8 : to + 8) & 63);
}

}  // namespace detail

inline void Board::MakeMove(Move move) {
    const Color c = WhiteToMove, e = c ^ 1;
    const Piece p = move.Piece(), x = move.Capture(), q = move.Promotion();
    const Square f = move.From(), t = move.To();
    const Bitboard fromBit = Bitboard{1} << f, toBit = Bitboard{1} << t, fromToBB = fromBit ^ toBit;
    Bitboard* own = Bitboards[c];
    Bitboard* other = Bitboards[e];

    ++Nodes;
    ++Ply;
    ++HalfmoveClock;
    pushUnMakeInfo();

    Hash ^= whiteToMoveZobrist ^ pieceSquareZobrist[c][p][f] ^ pieceSquareZobrist[c][p][t] ^ Enpassant;
    Enpassant = 0;
    if (p == Pawn) HalfmoveClock = 0;

    switch (move.Flag()) {
        case QuietMoves:
            own[p] ^= fromToBB;
            friends ^= fromToBB;
            break;
        case Capture:
            own[p] ^= fromToBB;
            other[x] ^= toBit;
            friends ^= fromToBB;
            enemies ^= toBit;
            HalfmoveClock = 0;
            Hash ^= pieceSquareZobrist[e][x][t];
            break;
        case DoublePawnPush:
            own[p] ^= fromToBB;
            friends ^= fromToBB;
            Enpassant = static_cast<Square>(c == White ? t - 8 : t + 8);
            break;
        case KingCastle:
        case QueenCastle: {
            const uint8_t side = move.Flag() == KingCastle ? CastleShort : CastleLong;
            const Bitboard rook = detail::castleRookBits[c][side];
            own[p] ^= fromToBB;
            own[Rook] ^= rook;
            friends ^= fromToBB ^ rook;
            Hash ^= pieceSquareZobrist[c][Rook][detail::castleRookSquares[c][side][0]] ^
                    pieceSquareZobrist[c][Rook][detail::castleRookSquares[c][side][1]];
            break;
        }
        case Promotion:
            own[p] &= ~fromBit;
            own[q] |= toBit;
            friends = (friends & ~fromBit) | toBit;
            Hash ^= pieceSquareZobrist[c][Pawn][t] ^ pieceSquareZobrist[c][q][t];
            break;
        case CapturePromotion:
            own[p] &= ~fromBit;
            own[q] |= toBit;
            other[x] ^= toBit;
            friends ^= fromToBB;
            enemies ^= toBit;
            Hash ^= pieceSquareZobrist[c][Pawn][t] ^ pieceSquareZobrist[c][q][t] ^ pieceSquareZobrist[e][x][t];
            break;
        case EnpassantCapture: {
            const Square s = detail::enPassantVictim(c, t);
            const Bitboard victim = Bitboard{1} << s;
            own[p] ^= fromToBB;
            other[Pawn] &= ~victim;
            friends ^= fromToBB;
            enemies &= ~victim;
            HalfmoveClock = 0;
            Hash ^= pieceSquareZobrist[e][Pawn][s];
            break;
        }
    }

    // Only a king move, a rook move or a rook capture can take a right away.
    if (Castling != 0 && (p == King || p == Rook || x == Rook)) {
        auto removeRight = [this](Color color, uint8_t side) {
            if (CanCastle(color, side)) {
                HandleCastle(color, side, true);
                Hash ^= castleRightsZobrist[color][side];
            }
        };
        if (x == Rook) {
            if ((t == A1 && c == Black) || (t == A8 && c == White)) removeRight(e, CastleLong);
            else if ((t == H1 && c == Black) || (t == H8 && c == White)) removeRight(e, CastleShort);
        }
        if (p == Rook) {
            if ((f == A1 && c == White) || (f == A8 && c == Black)) removeRight(c, CastleLong);
            if ((f == H1 && c == White) || (f == H8 && c == Black)) removeRight(c, CastleShort);
        } else if (p == King) {
            removeRight(c, CastleShort);
            removeRight(c, CastleLong);
        }
    }

    Hash ^= Enpassant;
    FlipTurn();
    const Bitboard mover = friends;
    friends = enemies;
    enemies = mover;
    occupied = friends | enemies;
}

inline void Board::UnMakeMove(Move move) {
    const Piece p = move.Piece(), x = move.Capture(), q = move.Promotion();
    const Square f = move.From(), t = move.To();
    const Bitboard fromBit = Bitboard{1} << f, toBit = Bitboard{1} << t, fromToBB = fromBit ^ toBit;

    --Ply;
    popUnMakeInfo();
    const Bitboard mover = enemies;
    enemies = friends;
    friends = mover;

    const Color c = GetEnemyColor(), e = WhiteToMove;
    Bitboard* own = Bitboards[c];
    Bitboard* other = Bitboards[e];

    switch (move.Flag()) {
        case QuietMoves:
        case DoublePawnPush:
            own[p] ^= fromToBB;
            friends ^= fromToBB;
            break;
        case Capture:
            own[p] ^= fromToBB;
            other[x] |= toBit;
            friends ^= fromToBB;
            enemies |= toBit;
            break;
        case KingCastle:
        case QueenCastle: {
            const Bitboard rook = detail::castleRookBits[c][move.Flag() == KingCastle ? CastleShort : CastleLong];
            own[p] ^= fromToBB;
            own[Rook] ^= rook;
            friends ^= fromToBB ^ rook;
            break;
        }
        case Promotion:
            own[p] |= fromBit;
            own[q] &= ~toBit;
            friends = (friends | fromBit) & ~toBit;
            break;
        case CapturePromotion:
            own[p] |= fromBit;
            own[q] &= ~toBit;
            other[x] |= toBit;
            friends ^= fromToBB;
            enemies |= toBit;
            break;
        case EnpassantCapture: {
            const Bitboard victim = Bitboard{1} << detail::enPassantVictim(c, t);
            own[p] ^= fromToBB;
            other[Pawn] |= victim;
            friends ^= fromToBB;
            enemies |= victim;
            break;
        }
    }

    FlipTurn();
    occupied = friends | enemies;
}

}  // namespace board
