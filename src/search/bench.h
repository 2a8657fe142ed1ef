// "kestrum bench [DEPTH]": a fixed set of positions searched to a fixed depth; the node count is the signature.
#pragma once

namespace search {

int RunBenchCommand(int argc, char** argv);

// The bench's positions, for the game search's bench too.
int benchPositionCount();
const char* benchPosition(int i);

// The keys the bench draws, so that its node counts are the same everywhere.
inline constexpr unsigned long long benchZobristSeed = 0x4B657374'72756D31ULL;

}  // namespace search
