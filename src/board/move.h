// The packed 32-bit move: piece, from, to, captured piece, promotion, flag and an ordering score.
#pragma once

#include <cstdint>
#include <string>

#include "constants.h"

namespace board {

struct Move {
    // Left uninitialised by default so that a move list costs nothing to set up;
    // Move{} is the empty move.
    uint32_t Value;

    constexpr Move() = default;
    constexpr explicit Move(uint32_t value) : Value(value) {}

    constexpr board::Piece Piece() const { return static_cast<board::Piece>(Value & 7); }
    constexpr Square From() const { return static_cast<Square>((Value >> 3) & 63); }
    constexpr Square To() const { return static_cast<Square>((Value >> 9) & 63); }
    constexpr board::Piece Capture() const { return static_cast<board::Piece>((Value >> 15) & 7); }
    constexpr board::Piece Promotion() const { return static_cast<board::Piece>((Value >> 18) & 7); }
    constexpr MoveFlag Flag() const { return static_cast<MoveFlag>((Value >> 21) & 7); }
    constexpr uint8_t GetScore() const { return static_cast<uint8_t>(Value >> 24); }

    constexpr void SetScore(uint8_t score) { Value = (Value & 0x00FFFFFFu) | (uint32_t{score} << 24); }

    // Two moves are the same move when their low 24 bits agree; the score never counts.
    constexpr bool SameMove(Move other) const { return ((Value ^ other.Value) & 0x00FFFFFFu) == 0; }
    constexpr bool IsEmpty() const { return Value == 0; }

    std::string MoveToString() const;
};

constexpr Move NewMove(board::Piece piece, Square from, Square to, board::Piece capture, board::Piece promo,
                       MoveFlag flag) {
    return Move((uint32_t{piece} & 7) | ((uint32_t{from} & 63) << 3) | ((uint32_t{to} & 63) << 9) |
                ((uint32_t{capture} & 7) << 15) | ((uint32_t{promo} & 7) << 18) | ((uint32_t{flag} & 7) << 21));
}

}  // namespace board
