// The "go" command: turns the clock values into a stop time and runs the search on a worker thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/constants.h"
#include "uci/worker.h"

namespace uci {

// Milliseconds of the clock that a search never plans to use: they pay for the
// pipes, the scheduler and the reply's way to the interface. Under a fast clock
// the time left settles just above this reserve instead of draining towards zero,
// so the reserve is what a stall of the machine may cost before a loss on time;
// stalls of over 100 ms were seen on shared machines.
inline constexpr int64_t clockSafetyMargin = 150;

// The clock values of one "go" line, in milliseconds.
struct GoClock {
    int64_t wtime = 0;
    int64_t btime = 0;
    int64_t winc = 0;
    int64_t binc = 0;
};

// A decimal integer with an optional sign, within 64 bits; anything else is 0.
int64_t parseTime(std::string_view timeStr);

// The same reading, with none for anything that is no such number.
std::optional<int64_t> parseNumber(std::string_view text);

// The same reading, but a number past 64 bits is held at the nearest limit.
std::optional<int64_t> parseSaturated(std::string_view text);

// a + b, held at the 64-bit limits instead of overflowing.
int64_t saturatingAdd(int64_t a, int64_t b);

// Reads "wtime", "btime", "winc" and "binc" with the token after each; the value
// token is itself looked at as a key.
GoClock parseGoClock(const std::vector<std::string>& tokens);

// The mover's increment plus a sixtieth of its time (truncated toward zero),
// saturating instead of overflowing.
int64_t specifiedBudget(const GoClock& clock, board::Color toMove);

// The most a search may plan to use of a clock showing time milliseconds: time
// less the safety margin, and never below 0.
int64_t budgetCap(int64_t time);

// specifiedBudget, lowered to budgetCap of the mover's time where it exceeds it.
int64_t timeBudget(const GoClock& clock, board::Color toMove);

// now + budget, saturating, and never below 0: the search reads -1 as
// "no limit", which no "go" may give.
int64_t stopTimeAt(int64_t now, int64_t budget);

// The stop time of a "go" line when the clock reads now and toMove is to move;
// none when wtime and btime are both 0 (no search starts).
std::optional<int64_t> searchStopTime(const std::vector<std::string>& tokens, board::Color toMove, int64_t now);

// tokens: the whole line, "go" at index 0. Waits for a running search, then starts
// a search of boardUCI on a worker thread when wtime or btime is set; writes nothing.
void HandleGo(const std::vector<std::string>& tokens);

}  // namespace uci
