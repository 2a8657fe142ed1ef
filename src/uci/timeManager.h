// How long a clock search of the standard dialect may think: a planned time and a
// hard maximum per move from the clock, the increment, the moves to the next time
// control and how far the game has gone; and whether another iteration is worth
// starting. Movetime, depth, node, mate and infinite searches never come here.
#pragma once

#include <cstdint>

namespace uci {

// The lag between the interface's clock and ours (pipes, adapters, scheduling), in
// milliseconds, taken off the clock before anything is planned. The default covers
// the lag measured through polyglot and PyChess with room to spare.
inline constexpr int64_t defaultMoveOverhead = 50;
inline constexpr int64_t maxMoveOverhead = 5000;

struct TimePlan {
    int64_t planned = 0;  // what the move should take, ms from its start
    int64_t hard = 0;     // what it may never pass, ms from its start
};

// time and increment: the mover's clock; movesToGo: moves to the next control, 0 for
// none (sudden death); gamePly: plies played since the game began.
TimePlan planMoveTime(int64_t time, int64_t increment, int64_t movesToGo, int gamePly, int64_t overhead);

// After a completed iteration, elapsed ms into the move: whether to start the next.
// lastIteration and iterationBefore are the durations of the last two iterations
// (0 when unknown); their ratio predicts the next one. An iteration that would not
// end before the hard maximum is not started: it would be thrown away.
bool startAnotherIteration(const TimePlan& plan, int64_t elapsed, int64_t lastIteration, int64_t iterationBefore);

}  // namespace uci
