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

// How a search's iterations grow. The engine's own search grows unevenly, a cheap
// depth after a dear one (odd depths cost several times more), so its next depth
// grows as the step of its parity two depths back did, or as the mean of the last
// two such steps when that is more; each step held to 1..60 times. The game search
// grows steadily, depth after depth, by a factor that wanders: see
// predictNextIteration.
enum class Growth { OwnSearch, GameSearch };

// The own nodes the next iteration will take, from the own nodes of the completed
// depths 1..depths (nodes[0] is depth 1's).
int64_t predictNextIteration(const int64_t* nodes, int depths, Growth growth = Growth::OwnSearch);

// What the completed depths of a clock search say beyond their nodes: how many
// depths in a row the best move has stayed, how far the score fell below the depths
// before, and the share of the last depth's nodes that the best move took. An
// unsettled, falling or contested move is given more of the plan, a settled one less.
class SearchTrend {
public:
    void reset() { *this = SearchTrend{}; }
    // After each completed depth: whether its best move is the last depth's, its
    // score (centipawns for the side to move; a mate counts as 1000), and the best
    // move's share of the depth's nodes in permille (-1: unknown).
    void completed(bool sameBest, int score, int bestMovePermille);
    // The plan's share this move is worth now, in permille of the plan.
    int64_t planPermille() const;

private:
    int depths_ = 0;
    int stable_ = 0;             // depths since the best move last changed
    int scores_[3] = {0, 0, 0};  // the last depths' scores, the latest first
    int permille_ = -1;
};

// Milliseconds that nodes will take at the speed of a search that made searchNodes
// in searchMs.
int64_t millisecondsFor(int64_t nodes, int64_t searchNodes, int64_t searchMs);

// After a completed iteration, elapsed ms into the move: whether to start the next,
// predicted to take predictedMs. None starts once the plan is spent, or when it would
// end past the plan by too much; and none that its prediction, with room for the
// prediction's error, says would not end before the hard maximum: it would be thrown away.
// planPermille scales the plan (not the hard maximum) as SearchTrend says.
bool startAnotherIteration(const TimePlan& plan, int64_t elapsed, int64_t predictedMs, int64_t planPermille = 1000);

}  // namespace uci
