// Playing a move in place and taking it back. Irreversible state comes back from the unmake stack.
#pragma once

#include "board.h"
#include "zobrist.h"

namespace board {

namespace detail {

// Where the castling rook ends, whatever its start: f1 or d1 (f8 or d8).
inline constexpr Square castleRookTo[2][2] = {{F1, D1}, {F8, D8}};

// The rook's start and end as one mask: empty when the rook stays where it is.
inline Bitboard castleRookBits(const Board& b, Color c, uint8_t side) {
    return (Bitboard{1} << b.CastleRookFrom(c, side)) ^ (Bitboard{1} << castleRookTo[c][side]);
}

// The square of the pawn taken en passant. Generated moves always put it on the
// board; the mask keeps a hand-made move from indexing past the key table.
inline Square enPassantVictim(Color mover, Square to) {
    return static_cast<Square>((mover == White ? to - 8 : to + 8) & 63);
}

}  // namespace detail

template <bool KeepHash>
[[gnu::always_inline]] inline void Board::MakeMove(Move move) {
    // Fields are read where a case needs them, and the board's words are worked on in
    // locals and written back once.
    const uint32_t v = move.Value;
    const Color c = WhiteToMove;
    const Piece p = static_cast<Piece>(v & 7);
    const Square f = static_cast<Square>((v >> 3) & 63), t = static_cast<Square>((v >> 9) & 63);
    const Bitboard fromBit = Bitboard{1} << f, toBit = Bitboard{1} << t, fromToBB = fromBit ^ toBit;
    Bitboard* own = Bitboards[c];

    ++Nodes;
    ++Ply;
    pushUnMakeInfo();

    uint64_t hash = 0;
    if constexpr (KeepHash) {
        const uint64_t* keys = pieceSquareZobrist[c][p];
        hash = Hash ^ whiteToMoveZobrist ^ keys[f] ^ keys[t] ^ Enpassant;
    }
    uint8_t clock = p == Pawn ? 0 : static_cast<uint8_t>(HalfmoveClock + 1);
    Square enpassant = 0;
    Bitboard mine = friends, theirs = enemies;

    // Only a king move, a rook move or a rook capture can take a right away.
    if (Castling != 0 && (p == King || p == Rook || move.Capture() == Rook)) {
        const Color e = c ^ 1;
        const Piece x = move.Capture();
        auto removeRight = [&](Color color, uint8_t side) {
            if (CanCastle(color, side)) {
                HandleCastle(color, side, true);
                if constexpr (KeepHash) hash ^= castleRightsZobrist[color][side];
            }
        };
        if (x == Rook) {
            if (t == CastleRookFrom(e, CastleLong)) removeRight(e, CastleLong);
            else if (t == CastleRookFrom(e, CastleShort)) removeRight(e, CastleShort);
        }
        if (p == Rook) {
            if (f == CastleRookFrom(c, CastleLong)) removeRight(c, CastleLong);
            if (f == CastleRookFrom(c, CastleShort)) removeRight(c, CastleShort);
        } else if (p == King) {
            removeRight(c, CastleShort);
            removeRight(c, CastleLong);
        }
    }

    // Quiet moves, most of all moves made, go first.
    const MoveFlag flag = static_cast<MoveFlag>((v >> 21) & 7);
    if (flag == QuietMoves) {
        own[p] ^= fromToBB;
        mine ^= fromToBB;
    } else {
        switch (flag) {
            case Capture: {
                const Color e = c ^ 1;
                const Piece x = move.Capture();
                own[p] ^= fromToBB;
                Bitboards[e][x] ^= toBit;
                mine ^= fromToBB;
                theirs ^= toBit;
                clock = 0;
                if constexpr (KeepHash) hash ^= pieceSquareZobrist[e][x][t];
                Material.remove(e, x);
                break;
            }
            case DoublePawnPush:
                own[p] ^= fromToBB;
                mine ^= fromToBB;
                enpassant = static_cast<Square>(c == White ? t - 8 : t + 8);
                break;
            case KingCastle:
            case QueenCastle: {
                // The king goes to its target and the rook from its start to f1 or d1.
                // Either may stay put, or the two may swap: the exclusive-or of start
                // and end squares covers every case.
                const uint8_t side = move.Flag() == KingCastle ? CastleShort : CastleLong;
                const Bitboard rook = detail::castleRookBits(*this, c, side);
                own[p] ^= fromToBB;
                // Castling rights whose rook is missing (a hand-written position) make
                // the rook appear: the sums follow the bits.
                Material.change(c, Rook, PopCount(rook) - 2 * PopCount(own[Rook] & rook));
                own[Rook] ^= rook;
                mine ^= fromToBB ^ rook;
                if constexpr (KeepHash)
                    hash ^= pieceSquareZobrist[c][Rook][CastleRookFrom(c, side)] ^
                            pieceSquareZobrist[c][Rook][detail::castleRookTo[c][side]];
                break;
            }
            case Promotion: {
                const Piece q = move.Promotion();
                own[p] &= ~fromBit;
                own[q] |= toBit;
                mine = (mine & ~fromBit) | toBit;
                if constexpr (KeepHash) hash ^= pieceSquareZobrist[c][Pawn][t] ^ pieceSquareZobrist[c][q][t];
                Material.remove(c, p);
                Material.add(c, q);
                break;
            }
            case CapturePromotion: {
                const Color e = c ^ 1;
                const Piece x = move.Capture(), q = move.Promotion();
                own[p] &= ~fromBit;
                own[q] |= toBit;
                Bitboards[e][x] ^= toBit;
                mine ^= fromToBB;
                theirs ^= toBit;
                if constexpr (KeepHash)
                    hash ^= pieceSquareZobrist[c][Pawn][t] ^ pieceSquareZobrist[c][q][t] ^ pieceSquareZobrist[e][x][t];
                Material.remove(c, p);
                Material.add(c, q);
                Material.remove(e, x);
                break;
            }
            case EnpassantCapture: {
                const Color e = c ^ 1;
                const Square s = detail::enPassantVictim(c, t);
                const Bitboard victim = Bitboard{1} << s;
                own[p] ^= fromToBB;
                Bitboards[e][Pawn] &= ~victim;
                mine ^= fromToBB;
                theirs &= ~victim;
                clock = 0;
                if constexpr (KeepHash) hash ^= pieceSquareZobrist[e][Pawn][s];
                Material.remove(e, Pawn);
                break;
            }
        }
    }

    if constexpr (KeepHash) Hash = hash ^ enpassant;
    Enpassant = enpassant;
    HalfmoveClock = clock;
    FlipTurn();
    friends = theirs;
    enemies = mine;
    occupied = mine | theirs;
}

[[gnu::always_inline]] inline void Board::UnMakeMove(Move move) {
    const uint32_t v = move.Value;
    const Piece p = static_cast<Piece>(v & 7);
    const Square f = static_cast<Square>((v >> 3) & 63), t = static_cast<Square>((v >> 9) & 63);
    const Bitboard fromBit = Bitboard{1} << f, toBit = Bitboard{1} << t, fromToBB = fromBit ^ toBit;

    --Ply;
    popUnMakeInfo();
    const Color c = GetEnemyColor(), e = WhiteToMove;
    Bitboard* own = Bitboards[c];
    Bitboard mine = enemies, theirs = friends;

    const MoveFlag flag = static_cast<MoveFlag>((v >> 21) & 7);
    if (flag == QuietMoves || flag == DoublePawnPush) {
        own[p] ^= fromToBB;
        mine ^= fromToBB;
    } else {
        switch (flag) {
            case Capture: {
                const Piece x = move.Capture();
                own[p] ^= fromToBB;
                Bitboards[e][x] |= toBit;
                mine ^= fromToBB;
                theirs |= toBit;
                Material.add(e, x);
                break;
            }
            case KingCastle:
            case QueenCastle: {
                const Bitboard rook =
                    detail::castleRookBits(*this, c, move.Flag() == KingCastle ? CastleShort : CastleLong);
                own[p] ^= fromToBB;
                Material.change(c, Rook, PopCount(rook) - 2 * PopCount(own[Rook] & rook));
                own[Rook] ^= rook;
                mine ^= fromToBB ^ rook;
                break;
            }
            case Promotion: {
                const Piece q = move.Promotion();
                own[p] |= fromBit;
                own[q] &= ~toBit;
                mine = (mine | fromBit) & ~toBit;
                Material.add(c, p);
                Material.remove(c, q);
                break;
            }
            case CapturePromotion: {
                const Piece x = move.Capture(), q = move.Promotion();
                own[p] |= fromBit;
                own[q] &= ~toBit;
                Bitboards[e][x] |= toBit;
                mine ^= fromToBB;
                theirs |= toBit;
                Material.add(c, p);
                Material.remove(c, q);
                Material.add(e, x);
                break;
            }
            case EnpassantCapture: {
                const Bitboard victim = Bitboard{1} << detail::enPassantVictim(c, t);
                own[p] ^= fromToBB;
                Bitboards[e][Pawn] |= victim;
                mine ^= fromToBB;
                theirs |= victim;
                Material.add(e, Pawn);
                break;
            }
        }
    }

    WhiteToMove = c;
    friends = mine;
    enemies = theirs;
    occupied = mine | theirs;
}

[[gnu::always_inline]] inline bool Board::MakeLegal(Move move) {
    const Color mover = WhiteToMove;
    MakeMove(move);
    if (!IsUnderAttack(KingSquare(mover), mover)) return true;
    UnMakeMove(move);
    return false;
}

}  // namespace board
