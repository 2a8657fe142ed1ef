#include "search/game/tunables.h"

#include "search/game/parameters.h"

namespace search::game {

#ifdef KESTRUM_TUNE

namespace {

// The ranges keep each term's sign and its divisors above zero; the defaults are the
// values parameters.h gives, read before anything can set them.
// One constant a line.
// clang-format off
#define KESTRUM_TUNABLE_ENTRY(name, min, max) Tunable{#name, &name, name, min, max}
const Tunable list[] = {
    KESTRUM_TUNABLE_ENTRY(aspirationBase, 1, 200),
    KESTRUM_TUNABLE_ENTRY(reverseFutilityMargin, 1, 400),
    KESTRUM_TUNABLE_ENTRY(razorMargin, 1, 1000),
    KESTRUM_TUNABLE_ENTRY(nullEvalDivisor, 1, 1000),
    KESTRUM_TUNABLE_ENTRY(futilityBase, 0, 500),
    KESTRUM_TUNABLE_ENTRY(futilityPerPly, 1, 500),
    KESTRUM_TUNABLE_ENTRY(seeQuietMargin, 0, 300),
    KESTRUM_TUNABLE_ENTRY(seeCaptureMargin, 0, 500),
    KESTRUM_TUNABLE_ENTRY(lmrHistoryDivisor, 1, 65536),
    KESTRUM_TUNABLE_ENTRY(deltaMargin, 0, 1000),
};
// clang-format on
#undef KESTRUM_TUNABLE_ENTRY

}  // namespace

std::span<const Tunable> tunables() { return list; }

void resetTunables() {
    for (const Tunable& t : list) *t.value = t.defaultValue;
}

#else

std::span<const Tunable> tunables() { return {}; }

void resetTunables() {}

#endif

}  // namespace search::game
