// Prints src/board/magics.h: for each square a magic number that maps every subset of
// the slider's blocker mask, multiplied and shifted down to the mask's bit count, onto
// a slot of its own or onto one with the same reach. The search is deterministic (a
// fixed seed), so the header is reproducible:
//   build/kestrum_magics > src/board/magics.h
// The numbers are kept as constants rather than searched for at start-up, which would
// cost the web build tens of milliseconds before "uciok".
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "board/attacks.h"

using board::Bitboard;
using board::Square;

namespace {

// xorshift64*: a small generator with a fixed seed.
struct Random {
    uint64_t state = 0x4b657374'72756d21ull;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f491'4f6cdd1dull;
    }
    // Magics with few bits set are found sooner.
    uint64_t sparse() { return next() & next() & next(); }
};

Bitboard findMagic(Random& random, Square square, Bitboard mask, Bitboard (*walk)(Square, Bitboard)) {
    const int bits = board::PopCount(mask);
    const int shift = 64 - bits;
    std::vector<Bitboard> subsets, reaches;
    Bitboard subset = 0;
    do {
        subsets.push_back(subset);
        reaches.push_back(walk(square, subset));
        subset = (subset - mask) & mask;
    } while (subset);

    std::vector<Bitboard> slot(subsets.size());
    std::vector<uint32_t> stamp(subsets.size(), 0);
    for (uint32_t attempt = 1;; ++attempt) {
        const Bitboard magic = random.sparse();
        // The top byte of mask * magic must take enough of the mask's bits to spread them.
        if (board::PopCount((mask * magic) >> 56) < 6) continue;
        bool clash = false;
        for (size_t i = 0; i < subsets.size() && !clash; ++i) {
            const size_t index = (subsets[i] * magic) >> shift;
            if (stamp[index] == attempt && slot[index] != reaches[i]) clash = true;
            stamp[index] = attempt;
            slot[index] = reaches[i];
        }
        if (!clash) return magic;
    }
}

void printFamily(const char* name, const Bitboard (&magics)[64]) {
    std::printf("inline constexpr Bitboard %s[64] = {\n", name);
    for (int s = 0; s < 64; s += 4)
        std::printf("    0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull,\n",
                    static_cast<unsigned long long>(magics[s]), static_cast<unsigned long long>(magics[s + 1]),
                    static_cast<unsigned long long>(magics[s + 2]), static_cast<unsigned long long>(magics[s + 3]));
    std::printf("};\n");
}

}  // namespace

int main() {
    Random random;
    Bitboard rook[64], bishop[64];
    for (int s = 0; s < 64; ++s) {
        const Square square = static_cast<Square>(s);
        rook[s] = findMagic(random, square, board::RookBlockers[s], board::detail::walkRook);
        bishop[s] = findMagic(random, square, board::BishopBlockers[s], board::detail::walkBishop);
    }
    std::printf(
        "// Magic numbers for the slider lookups where PEXT is missing, made by tools/magics.cpp\n"
        "// (build/kestrum_magics > src/board/magics.h); a test checks that the two agree.\n"
        "#pragma once\n\n"
        "#include \"constants.h\"\n\n"
        "namespace board {\n\n");
    printFamily("RookMagics", rook);
    std::printf("\n");
    printFamily("BishopMagics", bishop);
    std::printf("\n}  // namespace board\n");
}
