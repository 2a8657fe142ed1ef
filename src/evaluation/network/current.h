// Which evaluation the game search plays with: the network built into the program,
// one loaded from a file (EvalFile), or the hand-written one.
#pragma once

#include <string>

#include "evaluation/network/network.h"

namespace evaluation::network {

inline constexpr const char* BuiltInName = "<built-in>";
inline constexpr const char* HandWrittenName = "<hand-written>";

// The network built into the program; null when it was built without one.
const Network* builtIn();

// The network searches use now; null: the hand-written evaluation.
const Network* current();

// EvalFile's value: <built-in>, <hand-written> or a network file's path. Empty when
// the choice is taken (the current one stays until commit), else why it was refused.
std::string choose(const std::string& value);

// The last choice taken becomes current. Only where no search runs. True when
// the evaluation changed (the table's static scores are then another's).
bool commit();

// What the choice taken uses, for a message: "the built-in network", a path...
std::string describeChoice();

}  // namespace evaluation::network
