#include "uci/timeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "uci/go.h"

namespace uci {

namespace {

// An iteration may be started when it is predicted to end by this share of the plan
// (percent). Played over game positions (tests/e2e/iteration-growth.js), twice the
// plan spends about the plan on average: the depths that fit are started, and the
// moves that stop early leave their time to the later ones.
constexpr int64_t stretchPercent = 200;

// The next iteration is started only when this many times its predicted length (in
// percent) still ends before the hard maximum: in game positions, nine predictions
// in ten were not passed by more than 1.8 times.
constexpr int64_t errorPercent = 200;

// The growths of one depth over the one before that games show: a depth never costs
// less than the last, nor more than this many times as much.
constexpr double mostGrowth = 60;
// Before the growths of two depths are known.
constexpr int64_t firstGrowth = 8;

// a * percent / 100 in two parts, so that a bullet plan of tens of milliseconds does
// not round to 0 and a huge one does not overflow.
int64_t percentOf(int64_t a, int64_t percent) { return a / 100 * percent + a % 100 * percent / 100; }

int64_t saturatingSub(int64_t a, int64_t b) {
    int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference)) return b > 0 ? std::numeric_limits<int64_t>::min()
                                                               : std::numeric_limits<int64_t>::max();
    return difference;
}

int64_t saturatingMul(int64_t a, int64_t b) {
    int64_t product;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<int64_t>::max();
    return product;
}

// Milliseconds a clock search never plans to use besides the overhead: under a fast
// clock the time left settles just above it, so it is what a stall of a loaded
// machine may cost before a loss on time.
constexpr int64_t reserveFloor = 150;

// Moves the clock should still last in sudden death: many early, fewer late, never
// fewer than a middlegame's worth.
int64_t movesLeft(int gamePly) { return std::clamp<int64_t>(40 - gamePly / 8, 25, 40); }

}  // namespace

TimePlan planMoveTime(int64_t time, int64_t increment, int64_t movesToGo, int gamePly, int64_t overhead) {
    const int64_t left = saturatingSub(time, std::max<int64_t>(overhead, 0));
    if (left <= 0) return {0, 0};
    increment = std::clamp<int64_t>(increment, 0, left);
    // A reserve that grows with the clock, so that a stall never flags us; before a
    // control at least a tenth of the clock stays. Below its floor only depth 1 is
    // searched, so that the increment refills the clock.
    int64_t reserve = std::min(left, reserveFloor + left / 25);
    if (movesToGo == 1 || movesToGo == 2) reserve = std::max(reserve, time / 10);
    const int64_t usable = std::max<int64_t>(left - reserve, 0);

    const int64_t horizon = movesToGo > 0 ? std::min<int64_t>(movesToGo, 50) : movesLeft(gamePly);
    int64_t planned = std::min(usable, usable / horizon + increment / 4 * 3);
    // In sudden death an increment as large as the clock must not plan most of it:
    // the increment comes back only after the move.
    if (movesToGo == 0) planned = std::min(planned, usable / 5);
    // A hard move may take several planned times, but never more than a quarter of
    // what the plan leaves: with an increment large against the clock the plan is
    // most of it.
    int64_t hard = std::min(saturatingMul(planned, 5), planned + (usable - planned) / 4);
    // With a control ahead one move must not eat the clock of the moves after it.
    if (movesToGo > 0) hard = std::max(planned, std::min(hard, usable / (horizon + 1) * 2));
    return {planned, hard};
}

int64_t predictNextIteration(const int64_t* nodes, int depths) {
    if (depths <= 0) return 1;
    const int64_t last = std::max<int64_t>(nodes[depths - 1], 1);
    if (depths < 3) return saturatingMul(last, firstGrowth);
    const auto growth = [&](int from) {
        return std::clamp(static_cast<double>(nodes[from + 1]) / static_cast<double>(std::max<int64_t>(nodes[from], 1)),
                          1.0, mostGrowth);
    };
    // The step two depths back, the same parity as the next; two such steps back as
    // well, when known, so that one cheap step does not promise a cheap next depth.
    double expected = growth(depths - 3);
    if (depths >= 5) expected = std::max(expected, std::sqrt(expected * growth(depths - 5)));
    const double predicted = static_cast<double>(last) * expected;
    return predicted >= 9.0e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(predicted) + 1;
}

int64_t millisecondsFor(int64_t nodes, int64_t searchNodes, int64_t searchMs) {
    if (searchNodes <= 0 || nodes <= 0) return 0;
    searchMs = std::max<int64_t>(searchMs, 1);
    // Rounded up: an iteration takes some time however fast the search.
    const int64_t whole = nodes / searchNodes, part = nodes % searchNodes;
    return saturatingAdd(saturatingMul(whole, searchMs),
                         saturatingAdd(saturatingMul(part, searchMs), searchNodes - 1) / searchNodes);
}

bool startAnotherIteration(const TimePlan& plan, int64_t elapsed, int64_t predictedMs) {
    if (elapsed >= plan.planned) return false;
    const int64_t end = saturatingAdd(elapsed, std::max<int64_t>(predictedMs, 0));
    if (end > percentOf(plan.planned, stretchPercent)) return false;
    return saturatingMul(std::max<int64_t>(predictedMs, 0), errorPercent) / 100 <= plan.hard - elapsed;
}

}  // namespace uci
