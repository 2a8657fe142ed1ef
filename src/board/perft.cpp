#include "perft.h"

#include <cstdio>
#include <string>

#include "parsers.h"

namespace board {

namespace {

// One ply of the count. The last ply is a loop of its own, without the recursive
// call, which keeps the board's words in registers; its moves are made without the
// hash, which nothing reads there. Every move is still made and taken back.
template <bool Last>
uint64_t perftPly(Board& b, int depth) {
    MoveList moves;
    b.GeneratePseudoMoves(moves);
    const Color mover = b.WhiteToMove;
    const Bitboard exposure = b.KingExposure(mover);
    uint64_t nodes = 0;
    for (int i = 0; i < moves.Index; ++i) {
        const Move move = moves.List[i];
        b.MakeMove<!Last>(move);
        const bool legal = !NeedsKingTest(move, exposure) || !b.IsUnderAttack(b.KingSquare(mover), mover);
        if constexpr (Last) nodes += legal;
        else if (legal) nodes += Perft(b, depth - 1);
        b.UnMakeMove(move);
    }
    return nodes;
}

}  // namespace

uint64_t Perft(Board& b, int depth) {
    if (depth <= 0) return 1;
    return depth == 1 ? perftPly<true>(b, depth) : perftPly<false>(b, depth);
}

namespace {

int usage(const char* message) {
    std::fprintf(stderr, "perft: %s (usage: kestrum perft DEPTH [FEN])\n", message);
    return 2;
}

}  // namespace

int RunPerftCommand(int argc, char** argv) {
    // argv[0] is the program, argv[1] "perft".
    if (argc < 3) return usage("missing depth");
    const std::string depthText = argv[2];
    int depth = 0;
    if (depthText.empty() || depthText.size() > 2 || depthText.find_first_not_of("0123456789") != std::string::npos)
        return usage(("depth is not a number from 1 to 20: " + depthText).c_str());
    depth = std::stoi(depthText);
    if (depth < 1 || depth > 20) return usage(("depth is not a number from 1 to 20: " + depthText).c_str());

    std::string fen = StartFEN;
    if (argc > 3) {
        fen.clear();
        for (int i = 3; i < argc; ++i) {
            if (i > 3) fen += ' ';
            fen += argv[i];
        }
    }
    Board b{};
    const std::string error = b.ParseFEN(fen, true);
    if (!error.empty()) return usage(error.c_str());

    MoveList moves;
    b.GeneratePseudoMoves(moves);
    const Color mover = b.WhiteToMove;
    uint64_t total = 0;
    for (int i = 0; i < moves.Index; ++i) {
        const Move move = moves.List[i];
        b.MakeMove(move);
        if (!b.IsUnderAttack(b.KingSquare(mover), mover)) {
            const uint64_t count = Perft(b, depth - 1);
            total += count;
            std::printf("%s: %llu\n", move.MoveToString().c_str(), static_cast<unsigned long long>(count));
        }
        b.UnMakeMove(move);
    }
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
    std::fflush(stdout);
    return 0;
}

}  // namespace board
