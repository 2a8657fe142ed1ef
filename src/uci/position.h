// The "position" command: sets boardUCI to the start or a FEN position and plays the game's moves on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uci {

// Game moves are never taken back, so once this many of their records sit on the
// unmake stack they are dropped (the index goes back to 0). The other half of the
// 400 entries stays free for the search, however long the game.
inline constexpr int64_t gameStackRebase = 200;

// tokens: the whole line, "position" at index 0. Waits for a running search first.
// Errors are reported through reportMessage.
void handlePosition(const std::vector<std::string>& tokens);

}  // namespace uci
