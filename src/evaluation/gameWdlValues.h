// Written by the tuner (tools/tuner --wdl-out): the win/draw/loss model's constants.
// Log-loss 0.7079 on held-out positions, against 1.0724 from the result frequencies alone.
#pragma once

namespace evaluation::game {

// a = wdlA[0] + wdlA[1] * m / 78 and b = wdlB[0] + wdlB[1] * m / 78, m the material.
inline constexpr double wdlA[2] = {275.759, -215.172};
inline constexpr double wdlB[2] = {136.616, 93.111};

}  // namespace evaluation::game
