// "kestrum bench [DEPTH]": a fixed set of positions searched to a fixed depth; the node count is the signature.
#pragma once

#include "search/benchPositions.h"

namespace search {

int RunBenchCommand(int argc, char** argv);

}  // namespace search
