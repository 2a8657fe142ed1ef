/*
 * Checks the main search and its zero-window companion: the scores returned, what a node leaves in
 * the transposition table and the ordering tables, and that the board comes back as it was.
 * Results are fail-hard, so a score outside the window comes back as alpha or beta. Each test
 * searches a small position and then reads the global tables directly. Because a stored entry can
 * answer or reorder a later search, tests that repeat a position clear the tables wherever that
 * would matter.
 */
#include "evaluation/evaluate.h"
#include "search/pvSearch.h"
#include "search/quiesce.h"
#include "search/scoreMoves.h"
#include "search/stop.h"
#include "search/transpositionTable.h"
#include "search/zeroWindowSearch.h"
#include "search_fixture.h"

using namespace board;
using namespace search;
using searchtest::FromFEN;

namespace {

class SearchPV : public searchtest::SearchTest {};

// White is to move and already checkmated.
constexpr const char* foolsMate = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
// Black is to move, not in check, and has no legal move.
constexpr const char* stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// The rook mates on d8, since the black king is shut in by its own pawns.
constexpr const char* mateInOne = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
// The undefended queen on d5 can be taken by the rook, so one capture decides the score.
constexpr const char* freeQueen = "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1";

// Compares each field, not just the key, so a partly written slot is noticed too.
bool slotEmpty(uint64_t hash) {
    const TranspositionTable& s = ttSlot(hash);
    return s.Hash == 0 && s.Depth == 0 && s.Age == 0 && s.Flag == 0 && s.Value == 0 && s.BestMove.Value == 0;
}

bool historyEmpty() {
    // The outer loops take references because an array copied by value would decay to a pointer,
    // which a range-for cannot walk.
    for (auto& colour : historyMoves)
        for (auto& piece : colour)
            for (uint8_t h : piece)
                if (h != 0) return false;
    return true;
}

bool counterEmpty() {
    for (auto& colour : counterMoves)
        for (auto& piece : colour)
            for (Move m : piece)
                if (!m.IsEmpty()) return false;
    return true;
}

bool killersEmpty() {
    for (auto& ply : killerMoves)
        if (!ply[0].IsEmpty() || !ply[1].IsEmpty()) return false;
    return true;
}

}  // namespace

// A mated side scores -32700 plus the ply, so a mate further from the start costs less: at ply 40
// it is -32660. Stalemate is 0 at any ply. Neither result is written to the table.
TEST_F(SearchPV, MateAndStalemateScores) {
    struct Case {
        const char* fen;
        int ply, depth, score;
    } cases[] = {
        {foolsMate, 0, 1, -32700}, {foolsMate, 0, 4, -32700}, {foolsMate, 40, 2, -32660},
        {stalemate, 0, 1, 0},      {stalemate, 9, 3, 0},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        Board b = FromFEN(c.fen);
        b.Ply = static_cast<int16_t>(c.ply);
        EXPECT_EQ(PVSearch(b, -Inf, Inf, static_cast<uint8_t>(c.depth)), c.score) << c.fen << " depth " << c.depth;
        EXPECT_TRUE(slotEmpty(b.Hash)) << c.fen;
        EXPECT_EQ(b.Ply, c.ply);
    }
}

// The mated reply sits one ply deeper, so the score is 32700 - 1 = 32699 from ply 0 and 32700 - 11
// = 32689 from ply 10. The cases start at depth 2 because quiescence, which answers at depth 0,
// does not recognise mate.
TEST_F(SearchPV, MateInOne) {
    struct Case {
        int ply, depth, score;
    } cases[] = {{0, 2, 32699}, {0, 3, 32699}, {10, 2, 32689}};
    for (const auto& c : cases) {
        clearSearchTables();
        Board b = FromFEN(mateInOne);
        b.Ply = static_cast<int16_t>(c.ply);
        EXPECT_EQ(PVSearch(b, -Inf, Inf, static_cast<uint8_t>(c.depth)), c.score) << c.depth;
        const TranspositionTable& slot = ttSlot(b.Hash);
        EXPECT_EQ(slot.Hash, b.Hash);
        EXPECT_EQ(slot.Flag, TTExact);
        EXPECT_EQ(slot.Depth, c.depth);
        EXPECT_EQ(slot.BestMove.MoveToString(), "d1d8");
    }
}

TEST_F(SearchPV, DepthZeroAnswersFromTheTable) {
    Board b = FromFEN(freeQueen);
    recordHash(b.Hash, 1234, 0, TTExact, Move{}, b.HalfmoveClock);
    EXPECT_EQ(PVSearch(b, -Inf, Inf, 0), 1234);
    // No node was counted, so the value came from the entry and not from a search that happened to
    // agree.
    EXPECT_EQ(b.Nodes, 0);
    clearSearchTables();
    // Without the entry depth 0 is the quiescence search: the queen is taken.
    EXPECT_EQ(PVSearch(b, -Inf, Inf, 0), Quiesce(b, -Inf, Inf));
    EXPECT_GT(PVSearch(b, -Inf, Inf, 0), 500);
}

// Taking the queen is worth more than beta, so both the result and the stored value are cut to 100
// and flagged as a lower bound. A capture leaves the killer, counter and history tables untouched.
TEST_F(SearchPV, CaptureCutoffStoresOnlyTheBound) {
    Board b = FromFEN(freeQueen);
    EXPECT_EQ(PVSearch(b, -Inf, 100, 1), 100);
    const TranspositionTable& slot = ttSlot(b.Hash);
    EXPECT_EQ(slot.Flag, TTLowerBound);
    EXPECT_EQ(slot.Value, 100);
    EXPECT_EQ(slot.Depth, 1);
    EXPECT_EQ(slot.BestMove.MoveToString(), "d2d5");
    EXPECT_TRUE(killersEmpty());
    EXPECT_TRUE(counterEmpty());
    EXPECT_TRUE(historyEmpty());
}

// A promotion without a capture counts as quiet here, so its cutoff fills killer slot 0, the
// counter entry and the history, which grows by depth squared: 1 * 1 = 1.
TEST_F(SearchPV, QuietPromotionCutoffUpdatesOrderingTables) {
    // The knight promotion is ordered first (254) and already beats beta.
    Board b = FromFEN("8/P6k/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(PVSearch(b, -Inf, 300, 1), 300);
    const Move promotion = NewMove(Pawn, A7, A8, None, Knight, Promotion);
    EXPECT_EQ(killerMoves[0][0].Value, promotion.Value);
    EXPECT_TRUE(killerMoves[0][1].IsEmpty());
    EXPECT_EQ(counterMoves[White][Pawn][A8].Value, promotion.Value);
    EXPECT_EQ(historyMoves[White][Pawn][A8], 1);
    EXPECT_EQ(ttSlot(b.Hash).Flag, TTLowerBound);
    EXPECT_TRUE(ttSlot(b.Hash).BestMove.SameMove(promotion));
}

// No move can reach alpha 5000, so alpha itself is returned and stored as an upper bound. Cleared
// tables leave no hash move, killer or history that could change the order of the moves.
TEST_F(SearchPV, FailLowKeepsAlphaAndFirstBestMove) {
    struct Case {
        int depth;
    } cases[] = {{1}, {2}};
    for (const auto& c : cases) {
        clearSearchTables();
        Board b = FromFEN(StartFEN);
        EXPECT_EQ(PVSearch(b, 5000, 6000, static_cast<uint8_t>(c.depth)), 5000);
        const TranspositionTable& slot = ttSlot(b.Hash);
        EXPECT_EQ(slot.Flag, TTUpperBound);
        EXPECT_EQ(slot.Value, 5000);
        // Every score is 5000 at most; the first move searched keeps the place.
        EXPECT_EQ(slot.BestMove.MoveToString(), "a2a3");
    }
}

TEST_F(SearchPV, InternalDeepeningTakesTheSlotMove) {
    // At depth 3 nothing is searched first, but the slot's move (here another
    // position's) is read without a key test and searched first.
    Board b = FromFEN(StartFEN);
    // Moving the hash by ttSize keeps the slot but changes the key. The direction is chosen so
    // that the subtraction cannot go below zero.
    const uint64_t other = b.Hash >= ttSize ? b.Hash - ttSize : b.Hash + ttSize;
    recordHash(other, 0, 0, TTExact, NewMove(Pawn, H2, H3, None, None, QuietMoves), 0);
    EXPECT_EQ(PVSearch(b, 5000, 6000, 3), 5000);
    EXPECT_EQ(ttSlot(b.Hash).Hash, b.Hash);
    // All moves fail low, so the first one searched stays best; without the slot's move that would
    // be a2a3, as in the test above.
    EXPECT_EQ(ttSlot(b.Hash).BestMove.MoveToString(), "h2h3");
}

// The window is beta - 1 to beta, so a searched node answers one of those two values. A node
// without a legal move fails low whether it is mate or stalemate: the stalemate with beta -50
// gives -51, not 0.
TEST_F(SearchPV, ZeroWindowSearch) {
    struct Case {
        const char* fen;
        int beta, depth, expected;
    } cases[] = {
        {foolsMate, 100, 2, 99},     // mated: fails low like any node
        {stalemate, -50, 1, -51},
        {freeQueen, 500, 1, 500},    // the rook takes the queen
        {freeQueen, 30000, 2, 29999},
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        EXPECT_EQ(zwSearch(b, static_cast<int16_t>(c.beta), static_cast<uint8_t>(c.depth)), c.expected) << c.fen;
    }
    Board b = FromFEN(freeQueen);
    // Depth 0 is the bare static score; a quiescence search would have taken the queen.
    EXPECT_EQ(zwSearch(b, 0, 0), evaluation::Evaluate(b));
    // The loop above searched this same position at depths 1 and 2 with no clearing since, so the
    // empty slot shows that those searches stored nothing either.
    EXPECT_TRUE(slotEmpty(b.Hash));
    EXPECT_TRUE(killersEmpty());
}

TEST_F(SearchPV, LeavesTheBoardAsItWas) {
    const char* fens[] = {StartFEN, freeQueen, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"};
    for (const char* fen : fens) {
        Board b = FromFEN(fen);
        const Board before = b;
        PVSearch(b, -Inf, Inf, 3);
        EXPECT_EQ(b.Hash, before.Hash) << fen;
        EXPECT_EQ(b.occupied, before.occupied) << fen;
        EXPECT_EQ(b.Castling, before.Castling) << fen;
        EXPECT_EQ(b.Ply, before.Ply) << fen;
        EXPECT_EQ(b.unMakeInfoIndex, before.unMakeInfoIndex) << fen;
        // Guards the checks above: a search that returned at once would leave the board unchanged
        // as well.
        EXPECT_GT(b.Nodes, 0) << fen;
    }
}

// The 0 of a stopped search is not a score, so it must not reach the table, where a later search
// could take it for one.
TEST_F(SearchPV, StoppedSearchesReturnZero) {
    Board b = FromFEN(freeQueen);
    Stopped = true;
    EXPECT_EQ(PVSearch(b, -Inf, Inf, 4), 0);
    EXPECT_EQ(zwSearch(b, 100, 3), 0);
    EXPECT_EQ(b.Nodes, 0);
    EXPECT_TRUE(slotEmpty(b.Hash));
}
