#include "uci/timeManager.h"

#include <algorithm>

namespace uci {

namespace {

// Past this share of the planned time no iteration starts: the next one would take
// several times as long as the last, and end well past the plan.
constexpr int64_t softPercent = 60;

// Milliseconds a clock search never plans to use besides the overhead: under a fast
// clock the time left settles just above it, so it is what a stall of a loaded
// machine may cost before a loss on time.
constexpr int64_t reserveFloor = 150;

// Moves the clock should still last in sudden death: many early, fewer late, never
// fewer than a middlegame's worth.
int64_t movesLeft(int gamePly) { return std::clamp<int64_t>(40 - gamePly / 8, 25, 40); }

}  // namespace

TimePlan planMoveTime(int64_t time, int64_t increment, int64_t movesToGo, int gamePly, int64_t overhead) {
    const int64_t left = time - std::max<int64_t>(overhead, 0);
    if (left <= 0) return {0, 0};
    increment = std::clamp<int64_t>(increment, 0, left);
    // A reserve that grows with the clock, so that a stall never flags us; before a
    // control at least a tenth of the clock stays. Below its floor only depth 1 is
    // searched, so that the increment refills the clock.
    int64_t reserve = std::min(left, reserveFloor + left / 25);
    if (movesToGo == 1 || movesToGo == 2) reserve = std::max(reserve, time / 10);
    const int64_t usable = std::max<int64_t>(left - reserve, 0);

    const int64_t horizon = movesToGo > 0 ? std::min<int64_t>(movesToGo, 50) : movesLeft(gamePly);
    const int64_t planned = std::min(usable, usable / horizon + increment / 4 * 3);
    // A hard move may take several planned times, but never the clock.
    int64_t hard = planned > usable / 5 ? usable : planned * 5;
    // With a control ahead one move must not eat the clock of the moves after it.
    if (movesToGo > 0) hard = std::max(planned, std::min(hard, usable / (horizon + 1) * 2));
    return {planned, hard};
}

bool startAnotherIteration(const TimePlan& plan, int64_t elapsed, int64_t lastIteration, int64_t iterationBefore) {
    // In two parts, so that a bullet plan of tens of milliseconds does not round to 0
    // and a huge one does not overflow.
    if (elapsed >= plan.planned / 100 * softPercent + plan.planned % 100 * softPercent / 100) return false;
    const int64_t growth = iterationBefore > 0 ? std::clamp<int64_t>(lastIteration / iterationBefore, 2, 12) : 3;
    return elapsed + lastIteration * growth <= plan.hard;
}

}  // namespace uci
