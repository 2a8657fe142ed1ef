/*
 * Checks the quiescence search, which follows captures only and lets the side to move stand on its
 * static score. Its results are compared with hand-picked windows and with a plain minimax that
 * has no window or pruning. The search must return the minimax value clamped to alpha and beta and
 * leave the board as it found it. It does not recognise check, mate or stalemate, and once stopped
 * it returns 0.
 */
#include <algorithm>

#include "evaluation/evaluate.h"
#include "search/pvSearch.h"
#include "search/quiesce.h"
#include "search/stop.h"
#include "search_fixture.h"

using namespace board;
using namespace search;
using searchtest::FromFEN;

namespace {

class SearchQuiesce : public searchtest::SearchTest {};

// Plain minimax over legal captures with the static score as the floor, no window.
int reference(Board& b) {
    int best = evaluation::Evaluate(b);
    // Read before any move is made, because MakeMove passes the turn and the legality test needs
    // the side that moved.
    const Color color = b.WhiteToMove;
    MoveList moves;
    b.GeneratePseudoCaptures(moves);
    for (int i = 0; i < moves.Index; ++i) {
        b.MakeMove(moves.List[i]);
        // The static score counts for the side to move, so the reply's value is negated. A capture
        // that leaves the own king attacked is skipped but still has to be unmade. The recursion
        // ends because each capture removes a piece.
        if (!b.IsUnderAttack(b.KingSquare(color), color)) best = std::max(best, -reference(b));
        b.UnMakeMove(moves.List[i]);
    }
    return best;
}

}  // namespace

// The static score 811 is clamped to the window: 0 to 800 gives beta 800, and 900 to 1000 gives
// alpha 900.
TEST_F(SearchQuiesce, WithoutCapturesStandsPat) {
    // 811 from White's side, no capture on the board.
    struct Case {
        int alpha, beta, expected;
    } cases[] = {
        {-Inf, Inf, 811}, {0, 900, 811}, {0, 812, 811}, {0, 811, 811}, {0, 800, 800}, {900, 1000, 900}, {811, 900, 811},
    };
    for (const auto& c : cases) {
        Board b = FromFEN("4k3/8/8/8/8/8/4P3/4K2R w - - 0 1");
        EXPECT_EQ(Quiesce(b, static_cast<int16_t>(c.alpha), static_cast<int16_t>(c.beta)), c.expected)
            << c.alpha << " " << c.beta;
        EXPECT_EQ(b.Nodes, 0);
    }
}

// With no legal capture the static score stands, even in check or checkmate. In the last case the
// knight is pinned by the rook on e8, so its capture on c3 must not count. An alpha 10 above the
// static score comes back unchanged.
TEST_F(SearchQuiesce, NoCheckOrMateDetection) {
    struct Case {
        const char* name;
        const char* fen;
    } cases[] = {
        {"in check, no capture", "4k3/8/8/8/4r3/8/8/4K3 w - - 0 1"},
        {"checkmated, no capture", "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"},
        {"every capture illegal", "4r2k/8/8/8/8/2p5/4N3/4K3 w - - 0 1"},
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        const int16_t staticScore = evaluation::Evaluate(b);
        EXPECT_EQ(Quiesce(b, -Inf, Inf), staticScore) << c.name;
        EXPECT_EQ(Quiesce(b, static_cast<int16_t>(staticScore + 10), Inf), staticScore + 10) << c.name;
    }
}

TEST_F(SearchQuiesce, CaptureReachingBetaReturnsBeta) {
    // Queen takes the loose rook; Black has no capture back.
    Board b = FromFEN("4k3/8/8/8/8/8/r7/Q3K3 w - - 0 1");
    // The position after the capture, with Black to move; its negated static score is what the
    // capture is worth to White.
    Board after = FromFEN("4k3/8/8/8/8/8/Q7/4K3 b - - 0 1");
    const int gain = -evaluation::Evaluate(after);
    // Without this the static score alone could satisfy the cases below, and the capture would not
    // be tested.
    ASSERT_GT(gain, evaluation::Evaluate(b));
    struct Case {
        int beta, expected;
    } cases[] = {{Inf, gain}, {gain + 1, gain}, {gain, gain}, {gain - 1, gain - 1}};
    for (const auto& c : cases) EXPECT_EQ(Quiesce(b, -Inf, static_cast<int16_t>(c.beta)), c.expected) << c.beta;
}

TEST_F(SearchQuiesce, AgreesWithMinimaxOverCaptures) {
    const char* fens[] = {
        "4k3/8/3p4/4n3/3P4/5N2/8/4K3 w - - 0 1",
        "4k3/8/2n2b2/3r4/2P1P3/3B1N2/8/4K3 w - - 0 1",
        "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    };
    // The narrow windows bring cutoffs and pruning into play, which may change the work done but
    // not the clamped result.
    const int windows[][2] = {{-Inf, Inf}, {-300, 300}, {0, 50}, {-2000, -1000}, {500, 5000}};
    for (const char* fen : fens) {
        Board b = FromFEN(fen);
        const uint64_t hash = b.Hash;
        const int value = reference(b);
        for (const auto& w : windows) {
            const int16_t alpha = static_cast<int16_t>(w[0]), beta = static_cast<int16_t>(w[1]);
            // std::clamp needs its three arguments of one type, so it takes the int bounds and not
            // the int16_t copies.
            EXPECT_EQ(Quiesce(b, alpha, beta), std::clamp(value, w[0], w[1])) << fen << " window " << w[0] << " " << w[1];
            EXPECT_EQ(b.Hash, hash);
            // An index back at 0 shows that each move made was also unmade, on the cutoff paths
            // too.
            EXPECT_EQ(b.unMakeInfoIndex, 0);
        }
    }
}

// A score is pruned when it is below alpha even with 200 added: -201 + 200 = -1 is below 0 and is
// pruned, while -200 reaches 0 exactly and is kept.
TEST_F(SearchQuiesce, DeltaRule) {
    struct Case {
        int score, alpha;
        bool pruned;
    } cases[] = {
        {-201, 0, true}, {-200, 0, false}, {-199, 0, false}, {299, 500, true}, {300, 500, false}, {-30201, -30000, true},
    };
    for (const auto& c : cases) EXPECT_EQ(deltaPruned(c.score, c.alpha), c.pruned) << c.score << " " << c.alpha;
}

TEST_F(SearchQuiesce, StoppedReturnsZeroAtOnce) {
    Board b = FromFEN("4k3/8/8/8/8/8/r7/Q3K3 w - - 0 1");
    Stopped = true;
    EXPECT_EQ(Quiesce(b, -Inf, Inf), 0);
    // 0 lies outside this window, so a stopped result is not clamped and says nothing about the
    // bounds.
    EXPECT_EQ(Quiesce(b, 100, 200), 0);
    EXPECT_EQ(b.Nodes, 0);
}
