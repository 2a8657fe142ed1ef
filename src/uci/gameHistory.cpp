#include "uci/gameHistory.h"

#include <algorithm>

#include "search/legal.h"

namespace uci {

namespace {

// The halfmove clock at which the fifty-move rule ends the game.
constexpr int fiftyMoveLimit = 100;

int occurrences(const std::vector<uint64_t>& keys, uint64_t key) {
    return static_cast<int>(std::count(keys.begin(), keys.end(), key));
}

// Whether the position b has reached, with keys before it, is drawn by the rules: its
// third occurrence, or the fiftieth move without capture or pawn move that is no mate.
bool drawnOnArrival(const board::Board& b, const std::vector<uint64_t>& keys) {
    if (occurrences(keys, repetitionKey(b)) >= 2) return true;
    if (b.HalfmoveClock < fiftyMoveLimit) return false;
    const bool inCheck = b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove);
    return !inCheck || !search::firstLegalMove(b).IsEmpty();
}

}  // namespace

uint64_t repetitionKey(const board::Board& b) { return b.RepetitionKey(); }

void GameHistory::reset(const board::Board& start) { keys.assign(1, repetitionKey(start)); }

void GameHistory::add(const board::Board& after) {
    // A capture or a pawn move: no earlier position can come back.
    if (after.HalfmoveClock == 0) keys.clear();
    keys.push_back(repetitionKey(after));
}

RootDraws findRootDraws(const board::Board& root, const std::vector<uint64_t>& history) {
    RootDraws draws;
    board::Board b = root;
    // Two plies on a board whose stack may be deep in a long game.
    b.unMakeInfoIndex = 0;
    board::Move moves[256];
    board::Move replies[256];
    std::vector<uint64_t> keys = history;
    const int count = search::legalMoves(b, moves, 256);
    for (int i = 0; i < count; ++i) {
        // What the move takes back is saved first, as the generator does in a search.
        b.saveUnMakeInfo();
        b.MakeMove(moves[i]);
        if (drawnOnArrival(b, keys)) {
            draws.immediate.Push(moves[i]);
        } else {
            keys.push_back(repetitionKey(b));
            const int answers = search::legalMoves(b, replies, 256);
            for (int k = 0; k < answers; ++k) {
                b.saveUnMakeInfo();
                b.MakeMove(replies[k]);
                const bool drawn = drawnOnArrival(b, keys);
                b.UnMakeMove(replies[k]);
                if (drawn) {
                    draws.offered.Push(moves[i]);
                    break;
                }
            }
            keys.pop_back();
        }
        b.UnMakeMove(moves[i]);
    }
    return draws;
}

bool listsMove(const board::MoveList& list, board::Move move) {
    for (int i = 0; i < list.Index; ++i)
        if (list.List[i].SameMove(move)) return true;
    return false;
}

}  // namespace uci
