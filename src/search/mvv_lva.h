// Most valuable victim, least valuable attacker: the order of captures in quiescence.
#pragma once

#include <array>
#include <cstdint>

#include "board/move.h"

namespace search {

namespace detail {

// Rows are the captured piece, columns the moving piece, both by their 3-bit move
// fields; the row and column 7 (no piece type) stay 0.
constexpr std::array<std::array<uint8_t, 8>, 8> makeMVV_LVA() {
    std::array<std::array<uint8_t, 8>, 8> table{};
    for (int captured = 0; captured <= 6; ++captured)
        for (int moving = 1; moving <= 6; ++moving)
            table[captured][moving] = static_cast<uint8_t>(10 * captured + 6 - moving);
    return table;
}

}  // namespace detail

inline constexpr std::array<std::array<uint8_t, 8>, 8> MVV_LVA = detail::makeMVV_LVA();

inline uint8_t getMVV_LVA(board::Move move) { return MVV_LVA[move.Capture()][move.Piece()]; }

}  // namespace search
