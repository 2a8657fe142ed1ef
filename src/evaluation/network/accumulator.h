// The accumulators of the game search: one per ply, each the hidden layer's sums
// for both perspectives. A move records what it changes; the sums are brought up
// to date from the nearest ancestor only when a node is evaluated.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "evaluation/network/network.h"

namespace evaluation::network {

struct alignas(64) Accumulator {
    int16_t v[2][Hidden];  // by perspective: White, Black
};

// A piece on a square as both perspectives see it: (colour * 6 + type - 1) * 64 + square.
inline constexpr uint16_t pieceSquare(board::Color c, board::Piece p, board::Square s) {
    return static_cast<uint16_t>((c * 6 + p - 1) * 64 + s);
}
// The input of a piece-square for a perspective: its own pieces first, Black's board mirrored.
inline constexpr int featureOf(int perspective, uint16_t ps) {
    if (perspective == board::White) return ps;
    return (ps >= 384 ? ps - 384 : ps + 384) ^ 56;
}

// What a move changes: at most two pieces leave a square and two arrive (castling).
struct Change {
    uint8_t addCount = 0, subCount = 0;
    bool refresh = false;  // cannot be told from the move: recompute from the board
    uint16_t add[2]{}, sub[2]{};
};

// The change of move m, made from b (before the move).
Change changeOf(const board::Board& b, board::Move m);
// The same for any move but castling, from the move and its side alone.
Change changeOfMove(board::Move m, board::Color us);

// The sums from scratch.
void refresh(const Network& net, const board::Board& b, Accumulator& acc, const Kernels& k = bestKernels());
// child = parent + change.
void apply(const Network& net, const Accumulator& parent, const Change& change, Accumulator& child,
           const Kernels& k = bestKernels());

// The network's score of b from the side to move's view, in centipawns, before any rule.
int networkScore(const Network& net, const Accumulator& acc, board::Color toMove, const Kernels& k = bestKernels());

// For tests: each accumulator brought up to date is compared with one from scratch.
struct Audit {
    std::atomic<bool> on{false};
    std::atomic<int64_t> checked{0}, wrong{0};
};
Audit& audit();

// One thread's line of accumulators, indexed by ply from the root.
class AccumulatorStack {
public:
    static constexpr int Size = 136;

    // A new root; net null for the hand-written evaluation (then nothing is kept).
    void reset(const Network* net, const board::Board& root) {
        net_ = net;
        if (!net_) return;
        refresh(*net_, root, acc_[0]);
        ready_[0] = true;
    }
    const Network* network() const { return net_; }

    // Before move is made from b at ply. Most moves made are never evaluated: their
    // change is worked out when it is needed, castling's (which needs the board) now.
    void onMove(int ply, const board::Board& b, board::Move move) {
        if (!net_) return;
        const board::MoveFlag f = move.Flag();
        if (f == board::KingCastle || f == board::QueenCastle) {
            change_[ply + 1] = changeOf(b, move);
        } else {
            change_[ply + 1].addCount = Pending;
            change_[ply + 1].refresh = false;
            moves_[ply + 1] = move;
            movers_[ply + 1] = b.WhiteToMove;
        }
        ready_[ply + 1] = false;
    }
    void onNullMove(int ply) {
        if (!net_) return;
        change_[ply + 1] = Change{};
        ready_[ply + 1] = false;
    }

    // The sums at ply, for b (the board at ply).
    const Accumulator& at(int ply, const board::Board& b);

private:
    static constexpr uint8_t Pending = 255;  // addCount of a change not worked out yet

    const Network* net_ = nullptr;
    Accumulator acc_[Size];
    Change change_[Size];
    board::Move moves_[Size];
    board::Color movers_[Size];
    bool ready_[Size]{};
};

}  // namespace evaluation::network
