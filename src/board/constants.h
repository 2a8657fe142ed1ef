// The engine's vocabulary: squares, colours, pieces, move kinds, masks and capacities.
#pragma once

#include <cstdint>

namespace board {

using Bitboard = uint64_t;
using Square = uint8_t;
using Color = uint8_t;
using Piece = uint8_t;
using MoveFlag = uint8_t;

// clang-format off
enum : Square {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

// Square index 64 stands for "no square" (the king square of a side without a king).
inline constexpr Square NoSquare = 64;

inline constexpr Color White = 0;
inline constexpr Color Black = 1;

inline constexpr Piece None = 0;
inline constexpr Piece Pawn = 1;
inline constexpr Piece Knight = 2;
inline constexpr Piece Bishop = 3;
inline constexpr Piece Rook = 4;
inline constexpr Piece Queen = 5;
inline constexpr Piece King = 6;

inline constexpr MoveFlag QuietMoves = 0;
inline constexpr MoveFlag Capture = 1;
inline constexpr MoveFlag DoublePawnPush = 2;
inline constexpr MoveFlag KingCastle = 3;
inline constexpr MoveFlag QueenCastle = 4;
inline constexpr MoveFlag Promotion = 5;
inline constexpr MoveFlag CapturePromotion = 6;
inline constexpr MoveFlag EnpassantCapture = 7;

inline constexpr uint8_t CastleShort = 0;
inline constexpr uint8_t CastleLong = 1;

// Ray directions: north, east, northWest and northEast increase the square index.
inline constexpr uint8_t north = 0;
inline constexpr uint8_t south = 1;
inline constexpr uint8_t west = 2;
inline constexpr uint8_t east = 3;
inline constexpr uint8_t southWest = 4;
inline constexpr uint8_t southEast = 5;
inline constexpr uint8_t northWest = 6;
inline constexpr uint8_t northEast = 7;

inline constexpr Bitboard FileA = 0x0101010101010101ULL;
inline constexpr Bitboard FileH = 0x8080808080808080ULL;
inline constexpr Bitboard Rank1 = 0xFFULL;
inline constexpr Bitboard Rank4 = 0xFF000000ULL;
inline constexpr Bitboard Rank5 = 0xFF00000000ULL;
inline constexpr Bitboard Rank8 = 0xFF00000000000000ULL;

// A list holds every pseudo-legal move of any position with at most sixteen
// pieces a side (nine queens, two rooks, bishops and knights and a king give
// at most 323). One piece adds at most MaxPieceMoves moves, so a generator
// that checks for room before each piece never writes past the list.
inline constexpr uint16_t MaxMoveList = 352;
inline constexpr uint16_t MaxPieceMoves = 28;

// Entries of the unmake stack.
inline constexpr uint16_t MaxPly = 400;

}  // namespace board
