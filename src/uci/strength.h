// Weaker levels of the standard dialect (UCI_LimitStrength, UCI_Elo): the searches
// themselves are never changed, only given smaller limits. Up to ownSearchTopElo the
// engine's own search runs with several root lines, one of which is then chosen with
// some noise; above it the game search runs under a node limit.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "board/move.h"
#include "search/limits.h"

namespace uci {

// The weakest level offered, and the label of full strength (measured in games
// against Stockfish's own levels; see the README).
inline constexpr int minStrengthElo = 800;
inline constexpr int ownSearchTopElo = 1700;
inline constexpr int fullStrengthElo = 2400;

struct StrengthLevel {
    int64_t nodes = 0;                      // most nodes per search; 0: no limit
    int maxDepth = search::MaxSearchDepth;  // deepest iteration
    int lines = 1;                          // root lines searched to choose from
    int marginCp = 0;                       // lines further below line 1 are never chosen
    int spreadCp = 0;                       // a line's weight falls by e every spreadCp below line 1
    bool gameSearch = true;                 // the game search plays (else the engine's own search)
    bool full() const { return nodes == 0 && lines == 1; }
};

// The level for elo, held within minStrengthElo..fullStrengthElo: at full
// strength no limit and one line; below it, the lower the level the fewer nodes
// and the wider the choice.
StrengthLevel strengthLevel(int elo);

// The level's limits laid over what the interface asked for: the tighter one wins.
void applyStrength(const StrengthLevel& level, search::SearchLimits& limits);

// One root line of the last completed depth, as the choice sees it.
struct CandidateLine {
    board::Move move{};
    board::Move reply{};      // the line's second move, 0 when it has none
    int score = 0;            // centipawns (or a mate score), side to move's view
    int mateMoves = 0;        // as in search::SearchInfo
    bool upperBound = false;  // the score is only a bound from above
};

// The index of the line to play among lines (best first, as the search reports
// them): line 1 when it mates or when level is full strength; else a line within
// the margin, weighted towards the better ones. -1 when lines is empty.
int chooseLine(const std::vector<CandidateLine>& lines, const StrengthLevel& level, std::mt19937_64& random);

// The line as the search reported it.
CandidateLine candidateOf(const search::SearchInfo& info);

// The engine's own generator for the choice: seeded once from the random device
// and the clock, so that games differ.
std::mt19937_64& strengthRandom();

}  // namespace uci
