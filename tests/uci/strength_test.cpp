// The weaker levels: the level -> limits mapping and the choice among root lines.
#include "uci/strength.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"
#include "search/pvSearch.h"
#include "search/transpositionTable.h"

namespace {

using uci::CandidateLine;
using uci::StrengthLevel;

TEST(Strength, FullStrengthHasNoLimit) {
    for (int elo : {uci::fullStrengthElo, uci::fullStrengthElo + 1, 5000}) {
        const StrengthLevel level = uci::strengthLevel(elo);
        EXPECT_TRUE(level.full()) << elo;
        EXPECT_EQ(level.nodes, 0) << elo;
        EXPECT_EQ(level.lines, 1) << elo;
        EXPECT_EQ(level.maxDepth, search::MaxSearchDepth) << elo;
        search::SearchLimits limits;
        limits.nodes = 1234;
        limits.multiPV = 2;
        uci::applyStrength(level, limits);
        EXPECT_EQ(limits.nodes, 1234);
        EXPECT_EQ(limits.multiPV, 2);
        EXPECT_EQ(limits.maxDepth, search::MaxSearchDepth);
    }
}

// Every step up gives at least as many nodes and depth, at most as many lines, as
// narrow a margin and as sharp a preference; below the minimum is the minimum. The
// engine's own search plays up to its top level, the game search above it, with
// nodes that grow up to full strength.
TEST(Strength, MappingIsMonotoneInElo) {
    EXPECT_EQ(uci::strengthLevel(0).nodes, uci::strengthLevel(uci::minStrengthElo).nodes);
    StrengthLevel previous = uci::strengthLevel(uci::minStrengthElo);
    EXPECT_FALSE(previous.full());
    EXPECT_FALSE(previous.gameSearch);
    EXPECT_GT(previous.nodes, 0);
    EXPECT_GT(previous.lines, 1);
    for (int elo = uci::minStrengthElo + 1; elo <= uci::ownSearchTopElo; ++elo) {
        SCOPED_TRACE(elo);
        const StrengthLevel level = uci::strengthLevel(elo);
        ASSERT_FALSE(level.full());
        EXPECT_FALSE(level.gameSearch);
        EXPECT_GE(level.nodes, previous.nodes);
        EXPECT_GE(level.maxDepth, previous.maxDepth);
        EXPECT_LE(level.lines, previous.lines);
        EXPECT_GE(level.lines, 2);
        EXPECT_LE(level.marginCp, previous.marginCp);
        EXPECT_LE(level.spreadCp, previous.spreadCp);
        EXPECT_GT(level.spreadCp, 0);
        previous = level;
    }
    // The range is used: the top level searches far more than the bottom one.
    EXPECT_GT(previous.nodes, 100 * uci::strengthLevel(uci::minStrengthElo).nodes);

    previous = uci::strengthLevel(uci::ownSearchTopElo + 1);
    for (int elo = uci::ownSearchTopElo + 1; elo < uci::fullStrengthElo; ++elo) {
        SCOPED_TRACE(elo);
        const StrengthLevel level = uci::strengthLevel(elo);
        ASSERT_FALSE(level.full());
        EXPECT_TRUE(level.gameSearch);
        EXPECT_EQ(level.lines, 1);
        EXPECT_GT(level.nodes, 0);
        EXPECT_GE(level.nodes, previous.nodes);
        previous = level;
    }
    EXPECT_GT(previous.nodes, 50 * uci::strengthLevel(uci::ownSearchTopElo + 1).nodes);
}

// The interface's limits still hold: the tighter one wins.
TEST(Strength, TighterLimitWins) {
    const StrengthLevel level = uci::strengthLevel(1000);
    struct Case {
        int64_t askedNodes;
        int askedDepth;
        int askedLines;
        int64_t nodes;
        int depth;
        int lines;
    };
    const Case cases[] = {
        {0, search::MaxSearchDepth, 1, level.nodes, level.maxDepth, level.lines},
        {10, search::MaxSearchDepth, 1, 10, level.maxDepth, level.lines},
        {level.nodes * 10, 1, 1, level.nodes, 1, level.lines},
        {0, search::MaxSearchDepth, 9, level.nodes, level.maxDepth, 9},
    };
    for (const Case& c : cases) {
        search::SearchLimits limits;
        limits.nodes = c.askedNodes;
        limits.maxDepth = c.askedDepth;
        limits.multiPV = c.askedLines;
        uci::applyStrength(level, limits);
        EXPECT_EQ(limits.nodes, c.nodes);
        EXPECT_EQ(limits.maxDepth, c.depth);
        EXPECT_EQ(limits.multiPV, c.lines);
    }
}

board::Move moveNumbered(int i) {
    // Distinct non-empty moves; the choice only tells them apart.
    board::Move move;
    move.Value = static_cast<uint32_t>(0x100 + i);
    return move;
}

std::vector<CandidateLine> linesScored(const std::vector<int>& scores) {
    std::vector<CandidateLine> lines;
    for (size_t i = 0; i < scores.size(); ++i) {
        CandidateLine line;
        line.move = moveNumbered(static_cast<int>(i));
        line.score = scores[i];
        lines.push_back(line);
    }
    return lines;
}

// How often each line is chosen in draws picks with a fixed seed.
std::vector<int> tally(const std::vector<CandidateLine>& lines, const StrengthLevel& level, int draws,
                       uint64_t seed = 7) {
    std::mt19937_64 random(seed);
    std::vector<int> counts(lines.size(), 0);
    for (int i = 0; i < draws; ++i) {
        const int chosen = uci::chooseLine(lines, level, random);
        EXPECT_GE(chosen, 0);
        EXPECT_LT(chosen, static_cast<int>(lines.size()));
        if (chosen >= 0 && chosen < static_cast<int>(lines.size())) ++counts[static_cast<size_t>(chosen)];
    }
    return counts;
}

TEST(Strength, ChoiceTable) {
    const StrengthLevel weakest = uci::strengthLevel(uci::minStrengthElo);
    const int margin = weakest.marginCp;
    struct Case {
        const char* name;
        std::vector<CandidateLine> lines;
        std::vector<bool> allowed;  // which lines may ever be chosen
        std::vector<bool> seen;     // which must be chosen at least once in the draws
    };
    // Longer mates score only a few points lower: the mate in 1 still comes first.
    std::vector<CandidateLine> mateFirst = linesScored({search::MateValue - 1, search::MateValue - 3, 20, 0});
    mateFirst[0].mateMoves = 1;
    mateFirst[1].mateMoves = 2;
    std::vector<CandidateLine> matedBelow = linesScored({-10, -20, -30000});
    matedBelow[2].mateMoves = -1;
    std::vector<CandidateLine> boundBelow = linesScored({10, 5, 0});
    boundBelow[1].upperBound = true;
    const Case cases[] = {
        {"a mate in line 1 is always played", mateFirst, {true, false, false, false}, {true, false, false, false}},
        {"lines past the margin are never chosen",
         linesScored({100, 100 - margin, 99 - margin, -900}),
         {true, true, false, false},
         {true, true, false, false}},
        {"equal lines are all chosen", linesScored({0, 0, 0, 0}), {true, true, true, true}, {true, true, true, true}},
        {"a line that is mated is never chosen", matedBelow, {true, true, false}, {true, true, false}},
        {"a score known only from above is never chosen", boundBelow, {true, false, true}, {true, false, true}},
        {"one line", linesScored({5}), {true}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> counts = tally(c.lines, weakest, 2000);
        for (size_t i = 0; i < counts.size(); ++i) {
            if (!c.allowed[i]) {
                EXPECT_EQ(counts[i], 0) << "line " << i + 1;
            }
            if (c.seen[i]) {
                EXPECT_GT(counts[i], 0) << "line " << i + 1;
            }
        }
    }
    std::mt19937_64 random(1);
    EXPECT_EQ(uci::chooseLine({}, weakest, random), -1);
}

// The better line is preferred, and more so the higher the level.
TEST(Strength, ChoiceShiftsTowardLineOneAsTheLevelRises) {
    const std::vector<CandidateLine> lines = linesScored({40, 30, 20, 15});
    const int draws = 4000;
    int previousFirst = 0;
    for (int elo : {800, 1000, 1200, 1400, 1600, 1699}) {
        SCOPED_TRACE(elo);
        const std::vector<int> counts = tally(lines, uci::strengthLevel(elo), draws);
        // Weighted towards the better lines at every level.
        for (size_t i = 1; i < counts.size(); ++i) EXPECT_GE(counts[i - 1], counts[i]) << "line " << i;
        EXPECT_GT(counts[0], previousFirst);
        previousFirst = counts[0];
    }
    // At full strength line 1 alone.
    EXPECT_EQ(tally(lines, uci::strengthLevel(uci::fullStrengthElo), 200)[0], 200);
}

// Another seed, another game: the choice is not the same sequence.
TEST(Strength, SeedsGiveDifferentSequences) {
    const std::vector<CandidateLine> lines = linesScored({0, 0, 0, 0});
    const StrengthLevel level = uci::strengthLevel(uci::minStrengthElo);
    auto sequence = [&](uint64_t seed) {
        std::mt19937_64 random(seed);
        std::vector<int> picks;
        for (int i = 0; i < 32; ++i) picks.push_back(uci::chooseLine(lines, level, random));
        return picks;
    };
    EXPECT_EQ(sequence(3), sequence(3));
    EXPECT_NE(sequence(3), sequence(4));
}

// The line read from a search report: its first two moves, score, mate and bound.
TEST(Strength, CandidateFromSearchInfo) {
    board::InitBoard();
    board::Board b;
    b.ParseFEN(board::StartFEN);
    const board::Move pv[] = {board::ParseMove(b, "e2e4"), board::ParseMove(b, "e2e3")};
    search::SearchInfo info;
    info.pv = pv;
    info.pvLength = 2;
    info.score = -35;
    info.mateMoves = 0;
    info.bound = search::TTUpperBound;
    CandidateLine line = uci::candidateOf(info);
    EXPECT_TRUE(line.move.SameMove(pv[0]));
    EXPECT_TRUE(line.reply.SameMove(pv[1]));
    EXPECT_EQ(line.score, -35);
    EXPECT_TRUE(line.upperBound);
    info.pvLength = 1;
    info.bound = search::TTExact;
    line = uci::candidateOf(info);
    EXPECT_TRUE(line.reply.IsEmpty());
    EXPECT_FALSE(line.upperBound);
}

}  // namespace
