// The position record and its small operations.
#pragma once

#include <cstdint>
#include <string>

#include "bitboard.h"
#include "constants.h"
#include "masks.h"
#include "materialSums.h"
#include "move.h"
#include "movelist.h"
#include "unMakeInfo.h"

namespace board {

// The corners: h1, a1, h8, a8.
inline constexpr uint32_t StandardCastleRooks = H1 | A1 << 8 | H8 << 16 | A8 << 24;

struct Board {
    uint64_t Hash;
    uint8_t WhiteToMove;  // the colour to move: White (0) or Black (1)
    Bitboard Bitboards[2][7];
    Square Enpassant;  // 0 when there is none
    uint8_t Castling;
    uint8_t HalfmoveClock;
    // Standard chess castles with the rooks in the corners through the fixed tables;
    // any other start of a castling rook (Chess960) sets this.
    bool Chess960Castling = false;
    // Where each right's rook starts, a byte each at bit 16 * colour + 8 * side. One
    // word, not an array of bytes: g++ lets a record holding a byte array alias
    // anything, which slowed make and unmake by a tenth.
    uint32_t CastleRooks = StandardCastleRooks;
    Bitboard friends;
    Bitboard enemies;
    Bitboard occupied;
    UnMakeInfo unMakeInfoList[MaxPly];
    int64_t unMakeInfoIndex;
    int16_t Ply;
    int64_t Nodes;
    // Kept by MakeMove and UnMakeMove; set from the bitboards by calcMaterial.
    MaterialSums Material;

    // Small operations.
    void FlipTurn() { WhiteToMove ^= 1; }
    Color GetEnemyColor() const { return WhiteToMove ^ 1; }
    Bitboard GetAll(Color color) const {
        const Bitboard* b = Bitboards[color];
        return b[Pawn] | b[Knight] | b[Bishop] | b[Rook] | b[Queen] | b[King];
    }
    Piece GetPiece(unsigned square, Color color) const {
        const Bitboard bit = SquareBit(square);
        for (Piece p : pieceTypes)
            if (Bitboards[color][p] & bit) return p;
        return None;
    }
    bool IsCapture(Square square) const { return (occupied & SquareBit(square)) != 0; }
    bool CanCastle(Color color, uint8_t isShort) const { return (Castling & castling[color][isShort]) != 0; }
    Square CastleRookFrom(Color color, uint8_t side) const {
        return static_cast<Square>(CastleRooks >> (16 * color + 8 * side));
    }
    void UpdateCastling(uint8_t rights) { Castling |= rights; }
    void RemoveCastling(uint8_t rights) { Castling &= static_cast<uint8_t>(~rights); }
    void HandleCastle(Color color, uint8_t isShort, bool remove) {
        if (remove) RemoveCastling(castling[color][isShort]);
        else UpdateCastling(castling[color][isShort]);
    }
    // The square of a colour's king (its lowest one); NoSquare (64) when it has none.
    Square KingSquare(Color color) const { return LowestBit(Bitboards[color][King]); }
    // Pieces of color: friends when color is to move, enemies otherwise.
    Bitboard ownPieces(Color color) const { return color == WhiteToMove ? friends : enemies; }
    Bitboard opponentPieces(Color color) const { return color == WhiteToMove ? enemies : friends; }

    // Unmake stack. A full stack saves nothing (the generators then list no move),
    // and an empty one is never popped below zero.
    bool stackFull() const { return unMakeInfoIndex >= MaxPly || unMakeInfoIndex < 0; }
    void saveUnMakeInfo() {
        if (stackFull()) return;
        UnMakeInfo& info = unMakeInfoList[unMakeInfoIndex];
        info.Enpassant = Enpassant;
        info.Castling = Castling;
        info.Hash = Hash;
        info.HalfmoveClock = HalfmoveClock;
    }
    void pushUnMakeInfo() { ++unMakeInfoIndex; }
    void popUnMakeInfo() {
        if (unMakeInfoIndex <= 0 || unMakeInfoIndex > MaxPly) {
            if (unMakeInfoIndex > MaxPly) --unMakeInfoIndex;
            return;
        }
        --unMakeInfoIndex;
        const UnMakeInfo& info = unMakeInfoList[unMakeInfoIndex];
        Enpassant = info.Enpassant;
        Castling = info.Castling;
        Hash = info.Hash;
        HalfmoveClock = info.HalfmoveClock;
    }

    // Hashing (zobrist.cpp).
    void calcZobristHash();
    // The key repetitions compare: the hash, less an en passant square that no pawn
    // can take on (the position is then the same as without it).
    uint64_t RepetitionKey() const {
        if (Enpassant == 0) return Hash;
        const int landed = WhiteToMove == White ? Enpassant - 8 : Enpassant + 8;
        const Bitboard pawns = Bitboards[WhiteToMove][Pawn];
        const int file = landed % 8;
        const bool taker = (file > 0 && ((pawns >> (landed - 1)) & 1)) || (file < 7 && ((pawns >> (landed + 1)) & 1));
        return taker ? Hash : Hash ^ Enpassant;
    }

    // The material sums counted afresh from the bitboards (parsers.cpp).
    void calcMaterial();

    // Attack queries (attacks.h).
    Bitboard GetBishopAttacks(Square square, Color color) const;
    Bitboard GetRookAttacks(Square square, Color color) const;
    Bitboard GetKnightAttacks(Square square, Color color) const;
    Bitboard GetKingAttacks(Square square, Color color) const;
    Bitboard GetPawnAttacks(Square square, Color color) const;
    Bitboard GetPawnPushes(Square square, Color color) const;
    bool IsUnderAttack(Square square, Color color) const;
    bool AnyUnderAttack(Color color, const Square* squares, int count) const;
    Bitboard KingExposure(Color color) const;

    // Generation (movegen.cpp).
    void GeneratePseudoMoves(MoveList& moves);
    void GeneratePseudoMovesForPiece(Piece piece, Square from, Color color, MoveList& moves) const;
    void GeneratePseudoCaptures(MoveList& moves);
    void GeneratePseudoCaptureSquare(MoveList& moves, unsigned square);

    // Making and taking back moves (makeUnmake.h). Without KeepHash the hash is left
    // stale until the move is taken back: for searches that never read it.
    template <bool KeepHash = true>
    void MakeMove(Move move);
    void UnMakeMove(Move move);
    // Makes a pseudo-legal move and keeps it when it leaves the mover's king safe;
    // else takes it back and returns false, the board as it was.
    bool MakeLegal(Move move);

    // Text forms (parsers.cpp): returns an empty text on success, else the error.
    // Without chess960 the castling field is read as always (letters of KQkq, rooks in
    // the corners); with it, also as Shredder-FEN (the rooks' files) and X-FEN (KQkq
    // for the outermost rook), and a right without its king and rook is dropped.
    std::string ParseFEN(const std::string& fen, bool chess960 = false);
    // Gives a colour the right to castle with the rook on that square.
    void SetCastlingRook(Color color, uint8_t side, Square king, Square rook);
};

}  // namespace board

#include "attacks.h"
#include "makeUnmake.h"
