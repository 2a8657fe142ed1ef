#include "uci/strength.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include "search/bound.h"

namespace uci {

namespace {

struct Anchor {
    int elo;
    int64_t nodes;
    int depth;
    int lines;
    int marginCp;
    int spreadCp;
};

// Levels between two anchors are interpolated (nodes geometrically). The last
// anchor only gives the slope up to full strength, which has no limit at all.
// Measured in games at 10 s + 0.1 s: 1350 and up against Stockfish 15.1's own
// levels, below that a ladder of these levels 150-200 apart (see the README).
constexpr Anchor anchors[] = {
    {800, 17000, 4, 4, 150, 60},  {1000, 38000, 4, 4, 125, 50},  {1200, 85000, 5, 3, 95, 38},
    {1400, 250000, 6, 3, 70, 28}, {1600, 1000000, 7, 2, 40, 18}, {ownSearchTopElo, 3000000, 9, 2, 25, 12},
};

// Above the engine's own search, the game search's nodes per move, interpolated
// geometrically; full strength has no limit. Measured like the levels below. With
// the network a node is worth about what it was with the hand-written evaluation
// against Stockfish (362 000 nodes measured about 2190), so the nodes up to 2150
// stay; above, they grow faster (a million measured about 2335), towards the
// network's full strength, whose clock searches reach a million nodes a move.
struct GameAnchor {
    int elo;
    int64_t nodes;
};
constexpr GameAnchor gameAnchors[] = {
    {ownSearchTopElo, 3000}, {2000, 60000}, {2150, 200000}, {2300, 1000000}, {fullStrengthElo, 2500000},
};

StrengthLevel gameLevel(int elo) {
    size_t i = 0;
    while (gameAnchors[i + 1].elo <= elo) ++i;
    const GameAnchor& low = gameAnchors[i];
    const GameAnchor& high = gameAnchors[i + 1];
    const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
    StrengthLevel level;
    level.nodes =
        static_cast<int64_t>(std::llround(low.nodes * std::pow(static_cast<double>(high.nodes) / low.nodes, t)));
    return level;
}

int between(int low, int high, double t) { return static_cast<int>(std::lround(low + (high - low) * t)); }

}  // namespace

StrengthLevel strengthLevel(int elo) {
    elo = std::clamp(elo, minStrengthElo, fullStrengthElo);
    if (elo >= fullStrengthElo) return StrengthLevel{};
    if (elo > ownSearchTopElo) return gameLevel(elo);
    size_t i = 0;
    while (i + 2 < std::size(anchors) && anchors[i + 1].elo <= elo) ++i;
    const Anchor& low = anchors[i];
    const Anchor& high = anchors[i + 1];
    const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
    StrengthLevel level;
    level.gameSearch = false;
    level.nodes =
        static_cast<int64_t>(std::llround(low.nodes * std::pow(static_cast<double>(high.nodes) / low.nodes, t)));
    level.maxDepth = between(low.depth, high.depth, t);
    level.lines = between(low.lines, high.lines, t);
    level.marginCp = between(low.marginCp, high.marginCp, t);
    level.spreadCp = between(low.spreadCp, high.spreadCp, t);
    return level;
}

void applyStrength(const StrengthLevel& level, search::SearchLimits& limits) {
    if (level.full()) return;
    if (level.nodes > 0) limits.nodes = limits.nodes > 0 ? std::min(limits.nodes, level.nodes) : level.nodes;
    limits.maxDepth = std::min(limits.maxDepth, level.maxDepth);
    limits.multiPV = std::max(limits.multiPV, level.lines);
}

int chooseLine(const std::vector<CandidateLine>& lines, const StrengthLevel& level, std::mt19937_64& random) {
    if (lines.empty()) return -1;
    const CandidateLine& best = lines.front();
    // A found mate is always played; full strength plays its own line.
    if (best.mateMoves > 0 || level.full() || level.spreadCp <= 0) return 0;
    std::vector<double> weights(lines.size(), 0.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int loss = best.score - lines[i].score;
        // A line known only from above may be far worse than it says.
        const bool eligible = i == 0 || (!lines[i].upperBound && loss <= level.marginCp && lines[i].mateMoves >= 0 &&
                                         !lines[i].move.IsEmpty());
        if (eligible) weights[i] = std::exp(-static_cast<double>(std::max(loss, 0)) / level.spreadCp);
    }
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    return pick(random);
}

CandidateLine candidateOf(const search::SearchInfo& info) {
    CandidateLine line;
    if (info.pv != nullptr && info.pvLength > 0) line.move = info.pv[0];
    if (info.pv != nullptr && info.pvLength > 1) line.reply = info.pv[1];
    line.score = info.score;
    line.mateMoves = info.mateMoves;
    line.upperBound = info.bound == search::BoundUpper;
    return line;
}

std::mt19937_64& strengthRandom() {
    static std::mt19937_64 generator = [] {
        std::random_device device;
        const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
        return std::mt19937_64(seed);
    }();
    return generator;
}

}  // namespace uci
