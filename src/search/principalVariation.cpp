#include "search/principalVariation.h"

#include "search/limits.h"
#include "search/transpositionTable.h"

namespace search {

namespace {

// Makes move when it is legal in b, and hands back the generator's own copy of it:
// the table's copy may carry an ordering byte.
bool makeIfLegal(board::Board& b, board::Move& move) {
    if (move.IsEmpty()) return false;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    const board::Color color = b.WhiteToMove;
    for (int i = 0; i < moves.Index; ++i) {
        if (!moves.List[i].SameMove(move)) continue;
        move = moves.List[i];
        b.MakeMove(move);
        if (!b.IsUnderAttack(b.KingSquare(color), color)) return true;
        b.UnMakeMove(move);
        return false;
    }
    return false;
}

bool seenBefore(const uint64_t* hashes, int count, uint64_t hash) {
    for (int i = 0; i < count; ++i)
        if (hashes[i] == hash) return true;
    return false;
}

}  // namespace

int principalVariation(const board::Board& b, board::Move first, int maxLength, board::Move* line) {
    if (maxLength > MaxSearchDepth) maxLength = MaxSearchDepth;
    // Static: a Board carries its whole unmake stack, and the driver runs one search at a time.
    static board::Board walk;
    walk = b;
    walk.unMakeInfoIndex = 0;  // room for the whole line

    uint64_t hashes[MaxSearchDepth + 1];
    int length = 0;
    hashes[0] = walk.Hash;
    board::Move next = first;
    while (length < maxLength && makeIfLegal(walk, next)) {
        line[length++] = next;
        if (seenBefore(hashes, length, walk.Hash)) break;
        hashes[length] = walk.Hash;
        const TranspositionTable slot = ttSlot(walk.Hash);
        if (slot.Hash != walk.Hash) break;
        next = slot.BestMove;
    }
    return length;
}

}  // namespace search
