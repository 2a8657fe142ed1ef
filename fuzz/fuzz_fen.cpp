// Feeds arbitrary text to the FEN reader, then generates, makes and takes back
// every move two plies deep: no table is read or written outside its bounds, the
// incremental hash matches the full one, and every move taken back restores the board.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/init.h"
#include "board/perft.h"

namespace {

bool samePosition(const board::Board& a, const board::Board& b) {
    return a.Hash == b.Hash && a.WhiteToMove == b.WhiteToMove &&
           std::memcmp(a.Bitboards, b.Bitboards, sizeof a.Bitboards) == 0 && a.Enpassant == b.Enpassant &&
           a.Castling == b.Castling && a.HalfmoveClock == b.HalfmoveClock && a.friends == b.friends &&
           a.enemies == b.enemies && a.occupied == b.occupied && a.unMakeInfoIndex == b.unMakeInfoIndex &&
           a.Ply == b.Ply;
}

void walk(board::Board& b, int depth) {
    if (depth == 0) return;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    board::MoveList captures;
    b.GeneratePseudoCaptures(captures);
    for (unsigned square = 0; square <= 64; square += 7) {
        board::MoveList onSquare;
        b.GeneratePseudoCaptureSquare(onSquare, square);
    }
    if (moves.Index > board::MaxMoveList || captures.Index > board::MaxMoveList) std::abort();
    const board::Color mover = b.WhiteToMove;
    for (int i = 0; i < moves.Index; ++i) {
        const board::Board before = b;
        b.MakeMove(moves.List[i]);
        board::Board fresh = b;
        fresh.calcZobristHash();
        if (fresh.Hash != b.Hash) std::abort();
        if (!b.IsUnderAttack(b.KingSquare(mover), mover)) walk(b, depth - 1);
        b.UnMakeMove(moves.List[i]);
        if (!samePosition(b, before)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    board::InitBoard();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    const std::string fen(reinterpret_cast<const char*>(data), size);
    board::Board b{};
    if (!b.ParseFEN(fen).empty()) return 0;
    walk(b, 2);
    return 0;
}
