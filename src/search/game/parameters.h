// The game search's pruning and reduction constants, in the order a node meets them.
#pragma once

namespace search::game {

// Reverse futility: a static score this far above beta per ply of depth stands.
inline constexpr int reverseFutilityDepth = 8;
inline constexpr int reverseFutilityMargin = 80;

// Razoring: far below alpha near the horizon, quiescence decides.
inline constexpr int razorDepth = 3;
inline constexpr int razorMargin = 250;

// Null move: from this depth, reduced by nullBase + depth / nullDivisor.
inline constexpr int nullMinDepth = 3;
inline constexpr int nullBase = 3;
inline constexpr int nullDivisor = 4;
inline constexpr int nullVerifyDepth = 12;

// Internal iterative reduction without a table move.
inline constexpr int iirDepth = 4;

// Late move pruning and futility of quiet moves near the horizon.
inline constexpr int futilityDepth = 8;
inline constexpr int futilityBase = 100;
inline constexpr int futilityPerPly = 120;

// Exchange pruning: quiet moves losing more than this per ply squared, captures per ply.
inline constexpr int seeQuietMargin = 30;
inline constexpr int seeCaptureMargin = 100;
inline constexpr int seePruneDepth = 8;

// Late move reductions.
inline constexpr int lmrMinDepth = 3;

// Quiescence: captures that cannot bring the score near alpha are skipped.
inline constexpr int deltaMargin = 200;

}  // namespace search::game
