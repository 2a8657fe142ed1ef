// Every tunable constant of the game search, in the order a search meets them:
// plain constants, so that a tuner can set them all from one place.
#pragma once

// A tuning build (cmake -DKESTRUM_TUNE=ON) turns the constants marked tunable into
// variables that the standard dialect offers as spin options (tunables.h); every
// other build keeps them constant and plays exactly as before.
#ifdef KESTRUM_TUNE
#define KESTRUM_TUNABLE inline
#else
#define KESTRUM_TUNABLE inline constexpr
#endif

namespace search::game {

// Piece values in centipawns for exchanges and ordering, by piece type.
inline constexpr int seeValue[8] = {0, 100, 320, 330, 500, 950, 20000, 0};

// Aspiration windows: from this depth, previous score +- (aspirationBase +
// |previous| / aspirationScoreDivisor); a failed window widens by half plus aspirationGrowth.
inline constexpr int aspirationMinDepth = 4;
KESTRUM_TUNABLE int aspirationBase = 18;
inline constexpr int aspirationScoreDivisor = 16;
inline constexpr int aspirationGrowth = 5;

// The table's score ends a node only while the halfmove clock is below this: nearer
// the fifty-move rule a stored score may no longer hold.
inline constexpr int tableCutoffClock = 90;

// Reverse futility: a static score this far above beta per ply of depth stands.
inline constexpr int reverseFutilityDepth = 8;
KESTRUM_TUNABLE int reverseFutilityMargin = 135;

// Razoring: far below alpha near the horizon, quiescence decides.
inline constexpr int razorDepth = 3;
KESTRUM_TUNABLE int razorMargin = 282;

// Null move: from this depth, reduced by nullBase + depth / nullDivisor, and by one
// more per nullEvalDivisor of the static score above beta, up to nullEvalMax.
inline constexpr int nullMinDepth = 3;
inline constexpr int nullBase = 3;
inline constexpr int nullDivisor = 4;
KESTRUM_TUNABLE int nullEvalDivisor = 212;
inline constexpr int nullEvalMax = 3;
// From this depth a null move's cut-off is verified by a search without null moves
// for the next nullVerifyShare / 4 of the reduced depth's plies.
inline constexpr int nullVerifyDepth = 12;
inline constexpr int nullVerifyShare = 3;

// Internal iterative reduction without a table move.
inline constexpr int iirDepth = 4;

// Late move pruning: past (lateMoveBase + depth * depth) / 2 quiet moves (twice as
// many while improving) the rest are skipped.
inline constexpr int lateMoveBase = 3;

// Futility of quiet moves near the horizon.
inline constexpr int futilityDepth = 8;
KESTRUM_TUNABLE int futilityBase = 95;
KESTRUM_TUNABLE int futilityPerPly = 258;

// Exchange pruning: quiet moves losing more than this per ply squared, captures per ply.
KESTRUM_TUNABLE int seeQuietMargin = 44;
KESTRUM_TUNABLE int seeCaptureMargin = 87;
inline constexpr int seePruneDepth = 8;

// Check extension, while the ply is below this many times the iteration's depth.
inline constexpr int checkExtensionLimit = 2;

// Late move reductions: the table is reductionBase + ln(depth) ln(move number) /
// reductionDivisor, then one ply more or less for each condition below.
inline constexpr double reductionBase = 0.75;
inline constexpr double reductionDivisor = 2.25;
inline constexpr int lmrMinDepth = 3;
inline constexpr int lmrPvNode = 1;        // less in a principal-variation node
inline constexpr int lmrCutNode = 1;       // more in an expected cut node
inline constexpr int lmrNotImproving = 1;  // more when the static score is not improving
inline constexpr int lmrRefutation = 1;    // less for the killers and the counter move
inline constexpr int lmrCapture = 1;       // less for a losing capture
inline constexpr int lmrGivesCheck = 1;    // less for a move that gives check
// A quiet move's history moves its reduction by history / lmrHistoryDivisor plies,
// at most lmrHistoryMax either way.
KESTRUM_TUNABLE int lmrHistoryDivisor = 8192;
inline constexpr int lmrHistoryMax = 2;

// Quiescence: captures that cannot bring the score near alpha are skipped, and so
// are captures that lose more than qsSeeThreshold.
KESTRUM_TUNABLE int deltaMargin = 200;
inline constexpr int qsSeeThreshold = 0;
// Their order: qsVictimWeight * victim - attacker / qsAttackerDivisor.
inline constexpr int qsVictimWeight = 8;
inline constexpr int qsAttackerDivisor = 16;

// The picker: a capture is good when it loses no more than goodCaptureThreshold;
// captures are ordered by victimWeight * victim + history / captureHistoryDivisor.
inline constexpr int goodCaptureThreshold = -50;
inline constexpr int victimWeight = 8;
inline constexpr int captureHistoryDivisor = 16;

// Histories: entries stay within +-historyLimit; a cut-off adds
// min(bonusQuadratic d^2 + bonusLinear d + bonusBase, bonusMax) at depth d.
inline constexpr int historyLimit = 16384;
inline constexpr int bonusQuadratic = 16;
inline constexpr int bonusLinear = 32;
inline constexpr int bonusBase = 16;
inline constexpr int bonusMax = 1600;

// The table's replacement: the entry to go is the one with the least depth less
// replaceAgeWeight per search of age; a result of the running search this many
// plies deeper than a new one of the same position stays unless the new one is exact.
inline constexpr int replaceAgeWeight = 8;
inline constexpr int replaceDepthMargin = 3;

}  // namespace search::game
