// The game search's move picker: every move handed out exactly once whatever the
// stages meet, in the stages' order, and the exchange alone deciding good or bad.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "search/game/internal.h"
#include "search/game/ordering.h"
#include "search/search_fixture.h"

namespace {

using namespace search::game;
using searchtest::FromFEN;

// The stage a handed-out move's score tells.
enum Stage { TableStage, GoodCaptures, Refutations, Quiets, BadCaptures };
Stage stageOf(int score) {
    if (score >= tableMoveScore) return TableStage;
    if (score >= goodCaptureScore) return GoodCaptures;
    if (score >= killerScore) return Refutations;
    if (score <= badCaptureScore / 2) return BadCaptures;
    return Quiets;
}

struct Picked {
    std::string move;
    int score;
};

class GamePicker : public searchtest::SearchTest {
protected:
    void SetUp() override {
        searchtest::SearchTest::SetUp();
        t = std::make_unique<Thread>();
        t->clearTables();
    }

    board::Move find(board::Board& b, const std::string& text) {
        board::MoveList all;
        b.GeneratePseudoMoves(all);
        for (int i = 0; i < all.Index; ++i)
            if (all.List[i].MoveToString() == text) return all.List[i];
        ADD_FAILURE() << text << " is not generated";
        return board::Move{};
    }

    // Runs a picker over b's pseudo-legal moves; skipAfter quiet moves handed out, it
    // is told to skip the rest of the quiet moves (-1: never).
    std::vector<Picked> pick(board::Board& b, uint16_t tableMove, board::Move counter, int skipAfter = -1) {
        moves.Index = 0;
        b.GeneratePseudoMoves(moves);
        const Continuations cont{&t->continuation[board::None][0], &t->continuation[board::None][0]};
        MovePicker picker(*t, b, moves, scores, tableMove, ply, counter, cont);
        std::vector<Picked> out;
        if (skipAfter == 0) picker.skipQuiets();
        int quiets = 0;
        for (int k = 0;;) {
            const board::Move m = picker.next(k);
            if (m.IsEmpty()) break;
            EXPECT_TRUE(moves.List[k].SameMove(m)) << "k names the handed-out move";
            out.push_back({m.MoveToString(), scores[k]});
            if (stageOf(scores[k]) == Quiets && ++quiets == skipAfter) picker.skipQuiets();
            if (out.size() > 300) break;
        }
        return out;
    }

    std::unique_ptr<Thread> t;
    board::MoveList moves;
    int scores[board::MaxMoveList];
    const int ply = 3;
};

// Positions with good and bad captures, en passant, promotions and castling.
const char* const positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/1P4P1/8/3pP3/2n5/5b2/6p1/R3K2R w KQkq d6 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
};

TEST_F(GamePicker, EveryMoveOnceInEveryStageCombination) {
    for (const char* fen : positions) {
        board::Board b = FromFEN(fen);
        board::MoveList all;
        b.GeneratePseudoMoves(all);
        std::vector<std::string> expected;
        board::Move aCapture{}, aQuiet{}, anotherQuiet{};
        for (int i = 0; i < all.Index; ++i) {
            const board::Move m = all.List[i];
            expected.push_back(m.MoveToString());
            if (isQuiet(m)) {
                if (aQuiet.IsEmpty()) aQuiet = m;
                else if (anotherQuiet.IsEmpty()) anotherQuiet = m;
            } else if (aCapture.IsEmpty() && m.Capture() != board::None) {
                aCapture = m;
            }
        }
        std::sort(expected.begin(), expected.end());
        // A move of another position, as a killer or counter may be.
        const board::Move foreign =
            board::NewMove(board::Knight, board::A1, board::B3, board::None, board::None, board::QuietMoves);
        const uint16_t tableMoves[] = {0, packMove(aCapture), packMove(aQuiet), packMove(foreign)};
        const board::Move killerChoices[][2] = {
            {board::Move{}, board::Move{}}, {aQuiet, anotherQuiet}, {anotherQuiet, foreign}, {aCapture, aQuiet}};
        const board::Move counters[] = {board::Move{}, aQuiet, anotherQuiet, foreign};
        for (uint16_t table : tableMoves)
            for (const auto& killers : killerChoices)
                for (board::Move counter : counters)
                    for (int skipAfter : {-1, 0, 1, 3}) {
                        SCOPED_TRACE(std::string(fen) + " table " + std::to_string(table) + " skip " +
                                     std::to_string(skipAfter));
                        t->killers[ply][0] = killers[0];
                        t->killers[ply][1] = killers[1];
                        const std::vector<Picked> out = pick(b, table, counter, skipAfter);
                        std::vector<std::string> got;
                        for (const Picked& p : out) got.push_back(p.move);
                        std::sort(got.begin(), got.end());
                        EXPECT_EQ(got, expected);
                        // The stages come in order.
                        for (size_t i = 1; i < out.size(); ++i)
                            EXPECT_LE(stageOf(out[i - 1].score), stageOf(out[i].score))
                                << out[i - 1].move << " before " << out[i].move;
                        // The table move first, wherever it is also a killer or counter.
                        if (table != 0 && matchesPacked(find(b, out[0].move), table)) {
                            EXPECT_EQ(stageOf(out[0].score), TableStage);
                        }
                        if (skipAfter == 0) {
                            // Skipped from the start: no quiet move is scored by its history.
                            for (const Picked& p : out) {
                                if (stageOf(p.score) == Quiets) {
                                    EXPECT_EQ(p.score, 0) << p.move;
                                }
                            }
                        }
                    }
    }
}

TEST_F(GamePicker, TableMoveThatIsAlsoAKillerComesOnceAndFirst) {
    board::Board b = FromFEN(positions[2]);
    const board::Move killer = find(b, "b8c6");
    t->killers[ply][0] = killer;
    t->killers[ply][1] = find(b, "d7d6");
    const std::vector<Picked> out = pick(b, packMove(killer), killer);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].move, "b8c6");
    EXPECT_EQ(stageOf(out[0].score), TableStage);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const Picked& p) { return p.move == "b8c6"; }), 1);
    // The other killer is what the refutations stage hands out next, the counter being the table move.
    const auto d6 = std::find_if(out.begin(), out.end(), [](const Picked& p) { return p.move == "d7d6"; });
    ASSERT_NE(d6, out.end());
    EXPECT_EQ(stageOf(d6->score), Refutations);
}

TEST_F(GamePicker, QuietMovesByHistoryThenSkipped) {
    board::Board b = FromFEN(positions[2]);
    const board::Move liked = find(b, "a7a6"), disliked = find(b, "g8f6");
    t->history[board::Black][liked.From()][liked.To()] = 9000;
    t->history[board::Black][disliked.From()][disliked.To()] = -9000;
    std::vector<Picked> out = pick(b, 0, board::Move{});
    std::vector<std::string> quiets;
    for (const Picked& p : out)
        if (stageOf(p.score) == Quiets) quiets.push_back(p.move);
    ASSERT_GE(quiets.size(), 3u);
    EXPECT_EQ(quiets.front(), "a7a6");
    EXPECT_EQ(quiets.back(), "g8f6");
    // Told to skip after the first: the others still come, each once, and the bad
    // captures after them.
    out = pick(b, 0, board::Move{}, 1);
    std::vector<std::string> after;
    for (const Picked& p : out)
        if (stageOf(p.score) == Quiets) after.push_back(p.move);
    EXPECT_EQ(after.front(), "a7a6");
    std::sort(quiets.begin(), quiets.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, quiets);
}

// The exchange decides which side of the boundary a capture is on; its history
// orders it among its kind and never moves it across.
TEST_F(GamePicker, GoodAndBadCapturesByTheExchangeAlone) {
    struct Case {
        const char* fen;
        const char* move;
        bool good;
    };
    const Case cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},    // wins a pawn
        {"4k3/8/2p5/3n4/8/1B6/8/4K3 w - - 0 1", "b3d5", true},  // bishop for knight: -10
        {"4k3/8/2p5/3b4/8/8/8/3RK3 w - - 0 1", "d1d5", false},  // rook for bishop: -170
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", false},  // queen for pawn
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},    // en passant
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},  // en passant taken back: even
    };
    for (const Case& c : cases) {
        for (int history : {0, -historyLimit, -16000, historyLimit}) {
            SCOPED_TRACE(std::string(c.fen) + " history " + std::to_string(history));
            board::Board b = FromFEN(c.fen);
            const board::Move m = find(b, c.move);
            t->captureHistory[m.Piece()][m.To()][m.Capture()] = static_cast<int16_t>(history);
            const std::vector<Picked> out = pick(b, 0, board::Move{});
            const auto it = std::find_if(out.begin(), out.end(), [&](const Picked& p) { return p.move == c.move; });
            ASSERT_NE(it, out.end());
            EXPECT_EQ(stageOf(it->score), c.good ? GoodCaptures : BadCaptures);
            if (c.good) {
                EXPECT_EQ(it, out.begin()) << "the only good capture comes before every quiet move";
            } else {
                EXPECT_EQ(it + 1, out.end()) << "the only bad capture comes last";
            }
            t->captureHistory[m.Piece()][m.To()][m.Capture()] = 0;
        }
    }
}

// Chess960: castling and the king's step to the same square are one text (f1g1) but
// two moves, and the table's packed move tells them apart; the ponder move read from
// the table is matched the same way.
TEST_F(GamePicker, Chess960CastlingAndTheKingStepAreTwoTableMoves) {
    board::Board b{};
    ASSERT_EQ(b.ParseFEN("1r4k1/8/8/8/8/8/8/5K1R w H - 0 1", true), "");
    board::MoveList all;
    b.GeneratePseudoMoves(all);
    board::Move castle{}, step{};
    for (int i = 0; i < all.Index; ++i) {
        const board::Move m = all.List[i];
        if (m.From() != board::F1 || m.To() != board::G1) continue;
        (m.Flag() == board::KingCastle ? castle : step) = m;
    }
    ASSERT_FALSE(castle.IsEmpty());
    ASSERT_FALSE(step.IsEmpty());
    EXPECT_NE(packMove(castle), packMove(step));
    EXPECT_TRUE(matchesPacked(castle, packMove(castle)));
    EXPECT_FALSE(matchesPacked(step, packMove(castle)));
    EXPECT_FALSE(matchesPacked(castle, packMove(step)));
    for (const board::Move table : {castle, step}) {
        const std::vector<Picked> out = pick(b, packMove(table), board::Move{});
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(stageOf(out[0].score), TableStage);
        EXPECT_TRUE(moves.List[0].SameMove(table)) << "the table's own move first";
    }
    // Through the table itself.
    setHashSize(1);
    storeTable(0x1234567u, 0, 0, 5, search::BoundExact, castle);
    TableEntry entry;
    ASSERT_TRUE(probeTable(0x1234567u, entry));
    EXPECT_TRUE(matchesPacked(castle, entry.move));
    EXPECT_FALSE(matchesPacked(step, entry.move));
}

// At the root the list is ordered by the last depth's ranks; pruning and reductions
// must still read what the picker makes of a move: a plain quiet move is no killer, a
// losing capture no good capture, whatever their ranks.
TEST_F(GamePicker, TheRootsMovesAreScoredByThePickerNotByRank) {
    board::Board b = FromFEN("4k3/8/2p5/3p4/8/8/P7/3QK3 w - - 0 1");
    moves.Index = 0;
    b.GeneratePseudoMoves(moves);
    const Continuations cont{&t->continuation[board::None][0], &t->continuation[board::None][0]};
    const MovePicker picker(*t, b, moves, scores, 0, 0, board::Move{}, cont);
    // The ranks, as the root's node writes them: every move near the top.
    for (int i = 0; i < moves.Index; ++i) scores[i] = (1 << 30) - i;
    bool sawQuiet = false, sawLosing = false;
    for (int k = 0; k < moves.Index; ++k) {
        const board::Move m = moves.List[k];
        const int score = orderScoreOf(true, picker, scores, k, m);
        if (m.MoveToString() == "a2a3") {
            sawQuiet = true;
            EXPECT_LT(score, killerScore) << "a quiet move without a killer's standing";
        }
        if (m.MoveToString() == "d1d5") {
            sawLosing = true;
            EXPECT_LT(score, goodCaptureScore) << "the queen for a defended pawn";
        }
        EXPECT_EQ(orderScoreOf(false, picker, scores, k, m), scores[k]) << "below the root: the stage's score";
    }
    EXPECT_TRUE(sawQuiet && sawLosing);
}

}  // namespace
