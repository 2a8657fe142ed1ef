// The game search's evaluation: symmetry, draws by material, the mating drive,
// the direction of its terms, its trace against its score, and its threads.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"
#include "board/board_fixture.h"
#include "evaluation/game/eval.h"
#include "evaluation/game/terms.h"

using namespace board;
using evaluation::game::evaluate;

namespace {

using GameEvalTest = boardtest::BoardTest;
using boardtest::FromFEN;

int eval(const std::string& fen) { return evaluate(FromFEN(fen)); }

// Ranks reversed, colours swapped, the other side to move.
std::string mirror(const std::string& fen) {
    const std::vector<std::string> f = SplitFields(fen);
    std::vector<std::string> ranks(1);
    for (char c : f[0]) {
        if (c == '/') ranks.emplace_back();
        else
            ranks.back() += std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                        : static_cast<char>(std::toupper(c));
    }
    std::string placement;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) placement += (placement.empty() ? "" : "/") + *it;
    std::string rights;
    for (char c : std::string("kqKQ"))
        if (f[2].find(c) != std::string::npos)
            rights += static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    if (rights.empty()) rights = "-";
    std::string ep = f[3];
    if (ep != "-") ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    return placement + (f[1] == "w" ? " b " : " w ") + rights + " " + ep + " " + f[4] + " " + f[5];
}

// Positions of every kind: openings, middlegames with attacks on the king,
// pawn endings with passed pawns, drawish and mating endings.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "2r3k1/pp3ppp/4p3/3pP3/3P1P2/P7/1P4PP/2R3K1 b - - 3 25",
    "8/2k5/3p4/p2P1p2/P2P1P2/8/8/2K5 w - - 0 40",
    "8/8/1P6/5k2/8/8/3K4/8 w - - 0 1",
    "8/5k2/8/2Pb4/8/4B3/5K2/8 w - - 10 60",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/8/4k3/8/8/8/KBN5 b - - 0 1",
    "8/8/8/8/8/2k5/8/K6Q w - - 37 80",
    "7k/8/6K1/7P/8/8/8/5B2 w - - 0 1",
    "4r1k1/1q3pp1/p6p/1p1Q4/8/1P2R1P1/P4PKP/8 b - - 0 30",
};

TEST_F(GameEvalTest, AColourFlippedMirrorScoresTheSame) {
    for (const char* fen : positions) EXPECT_EQ(eval(fen), eval(mirror(fen))) << fen;
}

TEST_F(GameEvalTest, MaterialThatCannotMateIsADraw) {
    for (const char* fen :
         {"8/8/4k3/8/8/8/8/K7 w - - 0 1", "8/8/8/4k3/8/8/8/KB6 w - - 0 1", "8/8/8/4k3/8/8/8/KN6 b - - 0 1",
          "8/8/8/4k3/8/8/8/KNN5 w - - 0 1", "8/8/3b4/4k3/8/8/8/KN6 w - - 0 1", "8/8/3b1b2/4k3/8/8/8/K7 w - - 0 1",
          "8/8/3n4/4k3/8/8/8/KB6 b - - 0 1"}) {
        EXPECT_EQ(eval(fen), 0) << fen;
        EXPECT_EQ(eval(mirror(fen)), 0) << fen;
    }
    // A pawn, or two bishops on both colours, can still win.
    EXPECT_GT(eval("8/8/8/4k3/8/8/P7/KB6 w - - 0 1"), 100);
    EXPECT_GT(eval("8/8/8/4k3/8/8/8/KBB5 w - - 0 1"), 300);
}

// The lone king's path towards the corner where it can be mated, the stronger
// side's pieces fixed: each step must score higher for the stronger side.
TEST_F(GameEvalTest, TheLoneKingDrivenToTheRightCornerScoresHigher) {
    struct Case {
        const char* pieces;             // the stronger side, as FEN placement with the lone king as 'k'
        std::vector<std::string> path;  // squares of the lone king, towards mate
    };
    const auto place = [](std::string fen, const std::string& sq) {
        // Expand the placement to 64 characters, put the king, and pack again.
        std::string grid;
        for (char c : fen) {
            if (c == '/') continue;
            if (std::isdigit(static_cast<unsigned char>(c))) grid.append(static_cast<size_t>(c - '0'), '.');
            else grid += c;
        }
        const int file = sq[0] - 'a', rank = sq[1] - '1';
        grid[static_cast<size_t>((7 - rank) * 8 + file)] = 'k';
        std::string out;
        for (int r = 0; r < 8; ++r) {
            int empty = 0;
            for (int f = 0; f < 8; ++f) {
                const char c = grid[static_cast<size_t>(r * 8 + f)];
                if (c == '.') ++empty;
                else {
                    if (empty) out += static_cast<char>('0' + empty);
                    empty = 0;
                    out += c;
                }
            }
            if (empty) out += static_cast<char>('0' + empty);
            if (r < 7) out += '/';
        }
        return out + " w - - 0 1";
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/2Q5/2K5", {"e5", "f6", "g7", "h8"}},
        {"8/8/8/8/4K3/8/R7/8", {"c6", "b7", "a8"}},
        // A dark-squared bishop: mate in a1 or h8, not in a8 or h1.
        {"8/8/8/8/3NK3/8/8/2B5", {"a8", "b7", "c7", "d7", "f7", "g7", "h8"}},
        // A light-squared bishop: mate in a8 or h1.
        {"8/8/8/3BK3/4N3/8/8/8", {"h8", "g7", "f7", "d7", "c7", "b7", "a8"}},
    };
    for (const Case& c : cases)
        for (size_t i = 1; i < c.path.size(); ++i)
            EXPECT_LT(eval(place(c.pieces, c.path[i - 1])), eval(place(c.pieces, c.path[i])))
                << c.pieces << ": " << c.path[i - 1] << " to " << c.path[i];
}

// Pairs of positions that differ by one feature; the first is the better one for White.
TEST_F(GameEvalTest, TermsPointTheRightWay) {
    struct Case {
        const char* what;
        const char* better;
        const char* worse;
    } cases[] = {
        {"a passed pawn further up", "4k3/8/2P5/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/2P5/8/8/4K3 w - - 0 1"},
        {"connected pawns, not isolated", "4k3/8/8/8/8/8/4PP2/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P1P1/4K3 w - - 0 1"},
        {"no doubled pawns", "4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", "4k3/pp6/8/8/8/1P6/1P6/4K3 w - - 0 1"},
        {"the king behind its pawns", "r2q2k1/5ppp/8/8/8/8/5PPP/R2Q2K1 w - - 0 1",
         "r2q2k1/5ppp/8/8/8/8/5PPP/RK1Q4 w - - 0 1"},
        {"a rook on the open file", "3k4/p1p5/8/8/8/8/P1P5/1R2K3 w - - 0 1", "3k4/p1p5/8/8/8/8/P1P5/R3K3 w - - 0 1"},
        {"the bishop pair", "4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1",
         "4k3/pppppppp/8/8/8/8/PPPPPPPP/1NB1K3 w - - 0 1"},
        {"the passed pawn's path to promotion free", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1",
         "4k3/8/8/b7/8/8/P7/4K2B w - - 0 1"},
        {"an enemy knight attacked by a pawn", "4k3/8/8/2n5/1P6/8/8/4K3 w - - 0 1", "4k3/8/8/2n5/8/P7/8/4K3 w - - 0 1"},
        {"the enemy king far from the passed pawn", "k7/8/8/8/7P/8/8/4K3 w - - 0 1", "8/8/6k1/8/7P/8/8/4K3 w - - 0 1"},
    };
    for (const Case& c : cases) EXPECT_GT(eval(c.better), eval(c.worse)) << c.what;
}

TEST_F(GameEvalTest, DrawishEndingsAreScaledDown) {
    // One pawn up with bishops of opposite colours, against the same with one colour.
    EXPECT_LT(eval("8/4k3/8/3b4/2PP4/4B3/5K2/8 w - - 0 1"), eval("8/4k3/8/4b3/2PP4/4B3/5K2/8 w - - 0 1"));
    // A rook against a bishop, against a rook and pawn against a bishop.
    EXPECT_LT(eval("8/4k3/8/3b4/8/8/3R4/4K3 w - - 0 1"), 100);
    EXPECT_GT(eval("8/4k3/8/3b4/8/8/2PR4/4K3 w - - 0 1"), 200);
    // A rook pawn with the bishop of the wrong colour, the king in the corner: a draw.
    EXPECT_EQ(eval("7k/8/6K1/7P/8/8/8/5B2 w - - 0 1"), 0);
    EXPECT_GT(eval("7k/8/6K1/7P/8/8/8/4B3 w - - 0 1"), 200);
}

TEST_F(GameEvalTest, TheHalfmoveClockFadesTheScore) {
    const int fresh = eval("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    const int old = eval("4k3/8/8/8/8/8/4P3/R3K3 w - - 80 1");
    EXPECT_GT(fresh, old);
    EXPECT_GT(old, 0);
}

// The tuner reads the trace: the weights times their coefficients, blended as
// the trace says, must give the score; and the engine's path (with its pawn
// table) must give the same score as the traced one.
TEST_F(GameEvalTest, TheTraceGivesTheScore) {
    using namespace evaluation::game;
    for (const char* fen : positions) {
        const Board b = FromFEN(fen);
        Trace t;
        const int traced = evaluate(b, t);
        EXPECT_EQ(traced, evaluate(b)) << fen;
        if (t.special) continue;
        int64_t mg = 0, eg = 0;
        for (int i = 0; i < termCount; ++i) {
            mg += int64_t{mgOf(weights[i])} * t.coef[i];
            eg += int64_t{egOf(weights[i])} * t.coef[i];
        }
        const double model = (mg * t.phase + eg * t.scale / 64.0 * (256 - t.phase)) / 256.0 * t.fade / 200.0;
        EXPECT_NEAR(model, t.score, 2.0) << fen;
    }
}

TEST_F(GameEvalTest, ThreadsScoreAlike) {
    std::vector<int> expected;
    for (const char* fen : positions) expected.push_back(eval(fen));
    std::vector<Board> boards;
    for (const char* fen : positions) boards.push_back(FromFEN(fen));
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                for (size_t i = 0; i < boards.size(); ++i)
                    if (evaluate(boards[(i + t) % boards.size()]) != expected[(i + t) % boards.size()]) ++mismatches[t];
        });
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace

namespace {

TEST_F(GameEvalTest, WinDrawLossFollowsTheScore) {
    using evaluation::game::wdlFromScore;
    for (const char* fen : {positions[1], positions[6], positions[9]}) {
        const Board b = FromFEN(fen);
        int lastWin = -1, lastLoss = 1001;
        for (int score = -1500; score <= 1500; score += 50) {
            const auto w = wdlFromScore(score, b);
            EXPECT_EQ(w.win + w.draw + w.loss, 1000) << fen << " " << score;
            EXPECT_GE(w.draw, 0);
            EXPECT_GE(w.win, lastWin) << fen << " " << score;
            EXPECT_LE(w.loss, lastLoss) << fen << " " << score;
            const auto mirrored = wdlFromScore(-score, b);
            EXPECT_EQ(w.win, mirrored.loss) << fen << " " << score;
            lastWin = w.win, lastLoss = w.loss;
        }
        EXPECT_GT(wdlFromScore(1500, b).win, 900) << fen;
    }
    // Level scores are drawn more often with less material left.
    const Board start = FromFEN(positions[0]), ending = FromFEN(positions[6]);
    EXPECT_GT(wdlFromScore(0, ending).draw, wdlFromScore(0, start).draw);
    EXPECT_EQ(wdlFromScore(31000, start).win, 1000);
    EXPECT_EQ(wdlFromScore(-31000, start).loss, 1000);
}

}  // namespace

namespace {

// The phase comes from the game evaluation's own weights of the pieces on the
// board, not from the sums the board keeps for the engine's own evaluation.
TEST_F(GameEvalTest, ThePhaseIsTheGameEvaluationsOwn) {
    struct Case {
        const char* name;
        const char* fen;
        int phase;  // 0..256
    };
    const Case cases[] = {
        {"every piece", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 256},
        {"kings and pawns", "4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", 0},
        {"a rook each and a knight", "r3k3/pp6/8/8/8/8/6PP/R3K1N1 w - - 0 1", (5 * 256 + 12) / 24},
        {"a queen each", "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", (8 * 256 + 12) / 24},
        {"more than a full set, by promotion", "qqqqk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 256},
    };
    for (const Case& c : cases) {
        Board b = FromFEN(c.fen);
        EXPECT_EQ(evaluation::game::phaseOf(b), c.phase) << c.name;
        evaluation::game::Trace trace;
        const int score = evaluation::game::evaluate(b, trace);
        if (!trace.special) {
            EXPECT_EQ(trace.phase, c.phase) << c.name;
        }
        // Sums the board keeps for the engine's evaluation change nothing here.
        b.Material.phase = 7;
        evaluation::game::Trace again;
        EXPECT_EQ(evaluation::game::evaluate(b, again), score) << c.name;
        EXPECT_EQ(again.phase, trace.phase) << c.name;
    }
}

}  // namespace
