/*
 * Values an exchange on one square by recursion: each side captures with its cheapest legal piece,
 * and the opponent's best reply is subtracted from what was taken. Moves are made on the caller's
 * board and unmade before returning.
 */
#include "search/see.h"

namespace search {

int8_t see(board::Board& b, board::Square square) {
    const board::Color color = b.WhiteToMove;
    board::MoveList captures;
    b.GeneratePseudoCaptureSquare(captures, square);

    // The cheapest legal attacker; a later one is tried only if strictly cheaper.
    board::Move smallestAttacker{};
    int8_t smallestValue = 0;
    bool found = false;
    for (int i = 0; i < captures.Index; ++i) {
        const board::Move move = captures.List[i];
        const int8_t value = pieceCaptureValue[move.Piece()];
        // Tested before the move is made, which spares the legality check; among equals the first
        // generated stays.
        if (found && value >= smallestValue) continue;
        b.MakeMove(move);
        const bool legal = !b.IsUnderAttack(b.KingSquare(color), color);
        b.UnMakeMove(move);
        if (legal) {
            smallestAttacker = move;
            smallestValue = value;
            found = true;
        }
    }
    if (!found) return 0;

    b.MakeMove(smallestAttacker);
    int8_t value = static_cast<int8_t>(pieceCaptureValue[smallestAttacker.Capture()] - see(b, square));
    // A side may decline to capture: a rook taking a pawn and then lost gives 1 - 5 = -4, so 0
    // here.
    if (value < 0) value = 0;
    b.UnMakeMove(smallestAttacker);
    return value;
}

SeeResult seeCapture(board::Board& b, board::Move move) {
    const board::Color color = b.WhiteToMove;
    b.MakeMove(move);
    if (b.IsUnderAttack(b.KingSquare(color), color)) {
        b.UnMakeMove(move);
        return {0, false};
    }
    // Not raised to 0, since this first capture is forced: the same rook capture returns -4.
    const int8_t value = static_cast<int8_t>(pieceCaptureValue[move.Capture()] - see(b, move.To()));
    b.UnMakeMove(move);
    return {value, true};
}

}  // namespace search
