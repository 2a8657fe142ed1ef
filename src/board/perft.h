// Perft: counts the leaves of the legal move tree with the engine's own make/unmake at every node.
#pragma once

#include <cstdint>

#include "board.h"

namespace board {

// Leaves of the legal move tree below b at the given depth; b is left unchanged.
uint64_t Perft(Board& b, int depth);

// "kestrum perft DEPTH [FEN]": per-root-move counts and the total. Returns the exit status.
int RunPerftCommand(int argc, char** argv);

}  // namespace board
