/*
 * Turns moves into small edits of the hidden layer's sums, so that a position is scored without
 * adding up all its pieces again. A move becomes a Change, a list of piece-squares that leave and
 * arrive, and apply adds and subtracts their weight rows for both perspectives.
 * AccumulatorStack::at works lazily: it walks back to the nearest ply with valid sums and replays
 * the changes from there, or calls refresh on the board when it cannot. The stack must be reset at
 * the root and told of each move before at is asked for the ply it leads to.
 */
#include "evaluation/network/accumulator.h"

#include <cstring>

#include "board/makeUnmake.h"

namespace evaluation::network {

// Needs no board, because the move carries its piece, capture and promotion; at can therefore call
// it long after the move was made. Castling must not come here: the default case would move the
// king alone.
Change changeOfMove(board::Move m, board::Color us) {
    using namespace board;
    Change c;
    const Color them = us ^ 1;
    const Square from = m.From(), to = m.To();
    const auto add = [&c](uint16_t ps) { c.add[c.addCount++] = ps; };
    const auto sub = [&c](uint16_t ps) { c.sub[c.subCount++] = ps; };
    switch (m.Flag()) {
        case EnpassantCapture:
            sub(pieceSquare(us, Pawn, from));
            add(pieceSquare(us, Pawn, to));
            // The captured pawn stands one rank behind the target square. White arriving on 44
            // takes the pawn on 36, piece-square (1 * 6 + 0) * 64 + 36 = 420.
            sub(pieceSquare(them, Pawn, static_cast<Square>(us == White ? to - 8 : to + 8)));
            return c;
        case Promotion:
        case CapturePromotion:
            // The row that arrives is of another piece type than the one that leaves. Both flags
            // share this branch, the capture being tested on its own.
            sub(pieceSquare(us, Pawn, from));
            add(pieceSquare(us, m.Promotion(), to));
            if (m.Capture() != None) sub(pieceSquare(them, m.Capture(), to));
            return c;
        default:
            sub(pieceSquare(us, m.Piece(), from));
            add(pieceSquare(us, m.Piece(), to));
            if (m.Capture() != None) sub(pieceSquare(them, m.Capture(), to));
            return c;
    }
}

Change changeOf(const board::Board& b, board::Move m) {
    using namespace board;
    Change c;
    // WhiteToMove holds a Color, not a yes or no, so it serves directly as an index. It names the
    // mover only while b is still the position before the move.
    const Color us = b.WhiteToMove;
    const Square from = m.From(), to = m.To();
    const auto add = [&c](uint16_t ps) { c.add[c.addCount++] = ps; };
    const auto sub = [&c](uint16_t ps) { c.sub[c.subCount++] = ps; };
    switch (m.Flag()) {
        case KingCastle:
        case QueenCastle: {
            // King and rook each may stay put, or they may swap (Chess960).
            const uint8_t side = m.Flag() == KingCastle ? CastleShort : CastleLong;
            const Square rookFrom = b.CastleRookFrom(us, side), rookTo = detail::castleRookTo[us][side];
            // Either no own rook stands on the start square, or another one already fills the
            // target. A Change would then subtract a row never added, or add one twice, and the
            // sums would no longer match the board.
            if (!((b.Bitboards[us][Rook] >> rookFrom) & 1) ||
                ((b.Bitboards[us][Rook] >> rookTo) & 1 && rookTo != rookFrom)) {
                // Castling rights without their rook (a hand-written position): the board knows.
                c.refresh = true;
                return c;
            }
            // A piece that stays put is left out, so the counts may be 1 and 1 instead of 2 and 2.
            // Order does not matter, even when the king lands on the rook's start square: these
            // are only sums.
            if (from != to) sub(pieceSquare(us, King, from)), add(pieceSquare(us, King, to));
            if (rookFrom != rookTo) sub(pieceSquare(us, Rook, rookFrom)), add(pieceSquare(us, Rook, rookTo));
            return c;
        }
        default: return changeOfMove(m, us);
    }
}

void refresh(const Network& net, const board::Board& b, Accumulator& acc, const Kernels& k) {
    // Up to 64 pieces (a hand-written position may have more than 32), in rows of 32.
    uint16_t pieces[64];
    int count = 0;
    for (board::Color c : {board::White, board::Black})
        for (board::Piece p = board::Pawn; p <= board::King; ++p) {
            board::Bitboard bits = b.Bitboards[c][p];
            while (bits) pieces[count++] = pieceSquare(c, p, board::PopLowestBit(bits));
        }
    for (int perspective = 0; perspective < 2; ++perspective) {
        const int16_t* rows[32];
        int16_t* out = acc.v[perspective];
        const int16_t* in = net.ftBias;
        // With 40 pieces the first pass adds 32 rows to the bias and the second adds 8 to the
        // result. The test first == 0 forces one pass on an empty board, which copies the bias.
        for (int first = 0; first < count || first == 0; first += 32) {
            int n = 0;
            for (int i = first; i < count && n < 32; ++i)
                rows[n++] = net.ftWeights + featureOf(perspective, pieces[i]) * Hidden;
            k.update(out, in, rows, n, nullptr, 0);
            in = out;
        }
    }
}

// The change must be worked out already: a Pending count of 255 would run past the two-element
// arrays. An empty change, as after a null move, copies the parent.
void apply(const Network& net, const Accumulator& parent, const Change& change, Accumulator& child, const Kernels& k) {
    for (int perspective = 0; perspective < 2; ++perspective) {
        const int16_t* adds[2];
        const int16_t* subs[2];
        // Each perspective has its own row for the same piece-square: a White pawn on 12 is input
        // 12 for White, and (12 + 384) ^ 56 = 436 for Black.
        for (int i = 0; i < change.addCount; ++i)
            adds[i] = net.ftWeights + featureOf(perspective, change.add[i]) * Hidden;
        for (int i = 0; i < change.subCount; ++i)
            subs[i] = net.ftWeights + featureOf(perspective, change.sub[i]) * Hidden;
        k.update(child.v[perspective], parent.v[perspective], adds, change.addCount, subs, change.subCount);
    }
}

int networkScore(const Network& net, const Accumulator& acc, board::Color toMove, const Kernels& k) {
    // The side to move's sums go first, to meet the first half of the output weights.
    const int64_t out = k.output(acc.v[toMove], acc.v[toMove ^ 1], net.outWeights) + net.outBias;
    // Multiplying before dividing keeps the fraction: 40800 * 400 / 16320 = 1000. The division
    // truncates toward zero.
    return static_cast<int>(out * Scale / (int64_t{QA} * QB));
}

Audit& audit() {
    static Audit a;
    return a;
}

// The reference points into the stack, and its contents last until this ply is computed again.
// Each ply on the way back had its flag cleared when its move was recorded, so a set flag belongs
// to the present line.
const Accumulator& AccumulatorStack::at(int ply, const board::Board& b) {
    if (ready_[ply]) return acc_[ply];
    // The nearest ancestor whose sums are up to date; a change that needs the board
    // on the way means a fresh start from this board.
    int from = ply;
    while (!ready_[from] && !change_[from].refresh && from > 0) --from;
    // The walk ended without valid sums, at a refresh change or at the root. Only b is at hand, so
    // only this ply is rebuilt.
    if (!ready_[from]) {
        refresh(*net_, b, acc_[ply]);
    } else {
        // With valid sums at ply 3 and a request for ply 6, plies 4, 5 and 6 are filled in that
        // order, each from the one before.
        for (int i = from + 1; i <= ply; ++i) {
            // The result replaces the Pending mark, so a later walk over this ply reuses it.
            if (change_[i].addCount == Pending) change_[i] = changeOfMove(moves_[i], movers_[i]);
            apply(*net_, acc_[i - 1], change_[i], acc_[i]);
        }
    }
    ready_[ply] = true;
    // Relaxed order is enough: the flag and the counters guard no other data.
    if (audit().on.load(std::memory_order_relaxed)) {
        Accumulator fresh;
        refresh(*net_, b, fresh);
        audit().checked.fetch_add(1, std::memory_order_relaxed);
        if (std::memcmp(fresh.v, acc_[ply].v, sizeof fresh.v) != 0)
            audit().wrong.fetch_add(1, std::memory_order_relaxed);
    }
    return acc_[ply];
}

}  // namespace evaluation::network
