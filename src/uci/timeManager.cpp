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

// The game search's growth wanders from depth to depth (over 1,543 depths of game
// positions: median x1.6, one in ten below x0.6 and one above x4.5), and its own
// last steps say little about the next: the geometric mean of the last
// gameGrowthSteps, each held to 1..mostGrowth, taken halfway towards the typical
// growth spreads least (tests/e2e/iteration-growth.js: 'game search').
constexpr int gameGrowthSteps = 4;
constexpr double typicalGameGrowth = 1.7;

// The trend's scales of the plan, in permille. Stability: a best move new at this
// depth, less per depth it stays, down to the least.
constexpr int64_t unstablePermille = 1350;
constexpr int64_t stablePermillePerDepth = 120;
constexpr int64_t mostStablePermille = 750;
// A falling score: this much more per centipawn fallen below the mean of the two
// depths before, within the bounds; mates are held at scoreHeld.
constexpr int64_t fallPermillePerCp = 6;
constexpr int64_t leastFallingPermille = 850;
constexpr int64_t mostFallingPermille = 1500;
constexpr int scoreHeld = 1000;
// The best move's share of the depth's nodes: base - share * per / 1000.
constexpr int64_t shareBasePermille = 1600;
constexpr int64_t sharePerPermille = 1000;
constexpr int64_t leastSharePermille = 700;
constexpr int64_t mostSharePermille = 1300;

int64_t saturatingSub(int64_t a, int64_t b) {
    int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return difference;
}

int64_t saturatingMul(int64_t a, int64_t b) {
    int64_t product;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<int64_t>::max();
    return product;
}

// a * percent / 100 in two parts, so that a bullet plan of tens of milliseconds does
// not round to 0 and a huge one does not overflow.
int64_t percentOf(int64_t a, int64_t percent) {
    return saturatingAdd(saturatingMul(a / 100, percent), a % 100 * percent / 100);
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

namespace {

int64_t fromGrowth(int64_t last, double expected) {
    const double predicted = static_cast<double>(last) * expected;
    return predicted >= 9.0e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(predicted) + 1;
}

int64_t predictOwnSearch(const int64_t* nodes, int depths) {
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
    return fromGrowth(last, expected);
}

int64_t predictGameSearch(const int64_t* nodes, int depths) {
    const int64_t last = std::max<int64_t>(nodes[depths - 1], 1);
    if (depths < 3) return saturatingMul(last, firstGrowth);
    const auto growth = [&](int from) {
        return std::clamp(static_cast<double>(nodes[from + 1]) / static_cast<double>(std::max<int64_t>(nodes[from], 1)),
                          1.0, mostGrowth);
    };
    const int steps = std::min(depths - 1, gameGrowthSteps);
    double logSum = 0;
    for (int k = 1; k <= steps; ++k) logSum += std::log(growth(depths - 1 - k));
    return fromGrowth(last, std::sqrt(std::exp(logSum / steps) * typicalGameGrowth));
}

}  // namespace

int64_t predictNextIteration(const int64_t* nodes, int depths, Growth growth) {
    if (depths <= 0) return 1;
    return growth == Growth::GameSearch ? predictGameSearch(nodes, depths) : predictOwnSearch(nodes, depths);
}

void SearchTrend::completed(bool sameBest, int score, int bestMovePermille) {
    score = std::clamp(score, -scoreHeld, scoreHeld);
    stable_ = depths_ > 0 && sameBest ? stable_ + 1 : 0;
    scores_[2] = scores_[1];
    scores_[1] = scores_[0];
    scores_[0] = score;
    ++depths_;
    permille_ = bestMovePermille;
}

int64_t SearchTrend::planPermille() const {
    if (depths_ == 0) return 1000;
    // A best move that just changed wants more time; one that has stood for
    // several depths, less.
    const int64_t stability =
        std::max<int64_t>(unstablePermille - stablePermillePerDepth * stable_, mostStablePermille);
    // A score that fell below the depths before: the move is in trouble.
    const int known = std::min(depths_, 3) - 1;
    int64_t falling = 1000;
    if (known > 0) {
        int64_t before = 0;
        for (int k = 1; k <= known; ++k) before += scores_[k];
        const int64_t fall = before / known - scores_[0];
        falling = std::clamp<int64_t>(1000 + fall * fallPermillePerCp, leastFallingPermille, mostFallingPermille);
    }
    // A best move that took most of the depth's nodes is clearly best; one that took
    // little had rivals that needed searching.
    int64_t share = 1000;
    if (permille_ >= 0)
        share = std::clamp<int64_t>(shareBasePermille - permille_ * sharePerPermille / 1000, leastSharePermille,
                                    mostSharePermille);
    return std::max<int64_t>(stability * falling / 1000 * share / 1000, 1);
}

int64_t millisecondsFor(int64_t nodes, int64_t searchNodes, int64_t searchMs) {
    if (searchNodes <= 0 || nodes <= 0) return 0;
    searchMs = std::max<int64_t>(searchMs, 1);
    // Rounded up: an iteration takes some time however fast the search.
    const int64_t whole = nodes / searchNodes, part = nodes % searchNodes;
    return saturatingAdd(saturatingMul(whole, searchMs),
                         saturatingAdd(saturatingMul(part, searchMs), searchNodes - 1) / searchNodes);
}

bool startAnotherIteration(const TimePlan& plan, int64_t elapsed, int64_t predictedMs, int64_t planPermille) {
    // The plan as the trend scales it, never past the hard maximum.
    const int64_t planned = std::min(plan.hard, saturatingAdd(saturatingMul(plan.planned / 1000, planPermille),
                                                              plan.planned % 1000 * planPermille / 1000));
    if (elapsed >= planned) return false;
    const int64_t end = saturatingAdd(elapsed, std::max<int64_t>(predictedMs, 0));
    if (end > percentOf(planned, stretchPercent)) return false;
    return saturatingMul(std::max<int64_t>(predictedMs, 0), errorPercent) / 100 <= plan.hard - elapsed;
}

}  // namespace uci
