// Written by the tuner (tools/tuner --wdl-out): the win/draw/loss model's constants.
// Fitted on the game search's scores in 1868020 positions of self-play: log-loss 0.6430 on held-out
// games (0.6965 with the model before), against 1.0955 from the result frequencies alone.
// Command: build/tools/tuner/kestrum_tuner --records /tmp/lv/gen2-snap --wdl-out src/evaluation/game/wdlValues.h
// Data: /tmp/lv/gen2-snap/shard-000.kdat: 13307040 bytes, cksum 351506018
// Data: /tmp/lv/gen2-snap/shard-001.kdat: 13268288 bytes, cksum 1311433329
// Data: /tmp/lv/gen2-snap/shard-002.kdat: 13296448 bytes, cksum 745792311
// Data: /tmp/lv/gen2-snap/shard-003.kdat: 13300032 bytes, cksum 787845466
// Data: /tmp/lv/gen2-snap/shard-004.kdat: 13210848 bytes, cksum 408320527
#pragma once

namespace evaluation::game {

// a = wdlA[0] + wdlA[1] * m / 78 and b = wdlB[0] + wdlB[1] * m / 78, m the material.
inline constexpr double wdlA[2] = {365.106, -307.469};
inline constexpr double wdlB[2] = {95.3045, 111.31};

}  // namespace evaluation::game
