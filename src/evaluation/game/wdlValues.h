// Written by the tuner (tools/tuner --wdl-out): the win/draw/loss model's constants.
// Log-loss 0.8144 on held-out positions, against 1.0574 from the result frequencies alone.
#pragma once

namespace evaluation::game {

// a = wdlA[0] + wdlA[1] * m / 78 and b = wdlB[0] + wdlB[1] * m / 78, m the material.
inline constexpr double wdlA[2] = {240.607, -174.977};
inline constexpr double wdlB[2] = {157.069, 94.9377};

}  // namespace evaluation::game
