// The game search's constants that a tuning build (KESTRUM_TUNE) lets the standard
// dialect set, by their names in parameters.h; none in any other build.
#pragma once

#include <span>

namespace search::game {

struct Tunable {
    const char* name;  // as in parameters.h, and the spin option's name
    int* value;
    int defaultValue;
    int min;
    int max;
};

std::span<const Tunable> tunables();

// Every tunable back to its default.
void resetTunables();

}  // namespace search::game
