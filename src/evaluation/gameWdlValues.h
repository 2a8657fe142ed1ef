// Written by the tuner (tools/tuner --wdl-out): the win/draw/loss model's constants.
// Log-loss 0.8173 on held-out positions, against 1.0449 from the result frequencies alone.
#pragma once

namespace evaluation::game {

// a = wdlA[0] + wdlA[1] * m / 78 and b = wdlB[0] + wdlB[1] * m / 78, m the material.
inline constexpr double wdlA[2] = {245.198, -179.244};
inline constexpr double wdlB[2] = {167.502, 102.663};

}  // namespace evaluation::game
