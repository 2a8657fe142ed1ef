#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"
#include "evaluation/evaluate.h"

using namespace board;
using namespace evaluation;

namespace {

class EvalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBoard(); }
};

Board FromFEN(const std::string& fen) {
    Board b{};
    EXPECT_EQ(b.ParseFEN(fen), "") << fen;
    return b;
}

// The two White-side sums before the blend, from the per-type operations.
struct Columns {
    int64_t opening = 0, endGame = 0;
};
Columns columns(const Board& b) {
    Columns c;
    for (Piece p : pieceTypes) {
        c.opening += getMaterialEval(b, p, openingPhase);
        c.endGame += getMaterialEval(b, p, endPhase);
        if (p == Knight || p == Bishop || p == Rook) {
            c.opening += getMobilityEval(b, p, openingPhase);
            c.endGame += getMobilityEval(b, p, endPhase);
        }
    }
    return c;
}

// Ranks reversed, colours swapped, the other side to move.
std::string mirror(const std::string& fen) {
    const std::vector<std::string> f = SplitFields(fen);
    std::vector<std::string> ranks;
    std::string rank;
    for (char c : f[0]) {
        if (c == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                : static_cast<char>(std::toupper(c));
        }
    }
    ranks.push_back(rank);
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

constexpr const char* rookEnding = "4k3/8/8/8/8/8/4P3/4K2R w - - 0 1";
constexpr const char* rookEndingBlack = "4k2r/4p3/8/8/8/8/8/4K3 w - - 0 1";

}  // namespace

TEST_F(EvalTest, WorkedExamples) {
    struct Case {
        const char* fen;
        int64_t opening, endGame, phase;
        int result;
    } cases[] = {
        {StartFEN, 0, 0, 0, 28},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0, 0, 0, 28},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 60, 60, 0, -32},
        {rookEnding, 790, 715, 235, 811},
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 50 1", 790, 715, 235, 405},
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 100 1", 790, 715, 235, 0},
    };
    for (const auto& c : cases) {
        const Board b = FromFEN(c.fen);
        const Columns cols = columns(b);
        EXPECT_EQ(cols.opening, c.opening) << c.fen;
        EXPECT_EQ(cols.endGame, c.endGame) << c.fen;
        EXPECT_EQ(gamePhase(b), c.phase) << c.fen;
        EXPECT_EQ(Evaluate(b), c.result) << c.fen;
    }
}

TEST_F(EvalTest, ClockFade) {
    // 811 (White to move) and 755 (Black to move, from White's side) before the fade;
    // the fade truncates toward zero and stops at zero instead of turning the sign.
    struct Case {
        int clock;
        int whiteToMove, blackToMove;
    } cases[] = {
        {0, 811, -755}, {1, 802, -747}, {50, 405, -377}, {99, 8, -7}, {100, 0, 0},
        {101, 0, 0},    {150, 0, 0},    {200, 0, 0},     {255, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string clock = std::to_string(c.clock);
        EXPECT_EQ(Evaluate(FromFEN("4k3/8/8/8/8/8/4P3/4K2R w - - " + clock + " 1")), c.whiteToMove) << clock;
        EXPECT_EQ(Evaluate(FromFEN("4k3/8/8/8/8/8/4P3/4K2R b - - " + clock + " 1")), c.blackToMove) << clock;
    }
}

TEST_F(EvalTest, TruncatesTowardZero) {
    // Black's rook and pawn against the bare king: the blend is -200665 / 256 = -783.8,
    // which truncates to -783 (not -784); then +28 for White to move.
    struct Case {
        const char* fen;
        int result;
    } cases[] = {
        {rookEndingBlack, -755},
        {"4k2r/4p3/8/8/8/8/8/4K3 w - - 50 1", -377},  // -755 * 50 / 100 = -377.5
        {"4k2r/4p3/8/8/8/8/8/4K3 w - - 99 1", -7},    // -7.55
    };
    for (const auto& c : cases) EXPECT_EQ(Evaluate(FromFEN(c.fen)), c.result) << c.fen;
}

TEST_F(EvalTest, KingsOnly) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"})
        EXPECT_EQ(Evaluate(FromFEN(fen)), 28) << fen;
}

TEST_F(EvalTest, MirrorSymmetry) {
    const char* fens[] = {
        StartFEN,
        rookEnding,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "1k6/8/8/8/8/8/8/RN1QK2R b K - 37 1",
    };
    for (const char* fen : fens) {
        const std::string mirrored = mirror(fen);
        EXPECT_EQ(Evaluate(FromFEN(fen)), Evaluate(FromFEN(mirrored))) << fen << " / " << mirrored;
    }
}

TEST_F(EvalTest, MobilityCountsSquaresOnce) {
    struct Case {
        const char* fen;
        Piece piece;
        Color color;
        int squares;
    } cases[] = {
        // Knights b1 and d1 both reach c3: a3 c3 d2 and b2 e3 f2, six squares.
        {"4k3/8/8/8/8/8/8/1N1NK3 w - - 0 1", Knight, White, 6},
        // Own pawn on d2 is left out, the enemy pawn on a3 counts.
        {"4k3/8/8/8/8/p7/3P4/1N2K3 w - - 0 1", Knight, White, 2},
        // The same knight when Black is to move: own pieces are still White's.
        {"4k3/8/8/8/8/p7/3P4/1N2K3 b - - 0 1", Knight, White, 2},
        // Rook h1: h2..h8, g1 and f1; the king on e1 stops it.
        {rookEnding, Rook, White, 9},
        // Two rooks on one file cover the squares between them once.
        {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", Rook, White, 16},
        {StartFEN, Bishop, Black, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Knight, White, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(getMobilityPiece(FromFEN(c.fen), c.piece, c.color), c.squares) << c.fen;
}

TEST_F(EvalTest, MaterialAndTempo) {
    const Board b = FromFEN("r3k3/pp6/8/8/8/8/PPP5/RNQ1K3 w - - 0 1");
    struct Case {
        Piece piece;
        int phase;
        int64_t value;
    } cases[] = {
        {Pawn, openingPhase, 100},  {Pawn, endPhase, 100},    {Knight, openingPhase, 400},
        {Knight, endPhase, 350},    {Rook, openingPhase, 0},  {Queen, openingPhase, 1200},
        {Queen, endPhase, 1000},    {King, openingPhase, 0},  {Bishop, endPhase, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(getMaterialEval(b, c.piece, c.phase), c.value) << int(c.piece);
    EXPECT_EQ(tempo(White), 28);
    EXPECT_EQ(tempo(Black), -28);
}

TEST_F(EvalTest, PhaseFromPieces) {
    struct Case {
        const char* fen;
        int64_t phase;
    } cases[] = {
        {StartFEN, 0},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 256},
        // Weighted count 12: phase 12 -> (12 * 256 + 12) / 24 = 128.
        {"r3k2r/8/8/8/8/8/8/R2QK2R w - - 0 1", 128},
        // Weighted count 2: phase 22 -> 235.
        {rookEnding, 235},
        // Three queens with every other piece: count 28, clamped to phase 0.
        {"rnbqkbnr/pppppppp/8/8/3Q4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(gamePhase(FromFEN(c.fen)), c.phase) << c.fen;
    // The endgame column alone: 1000 for the extra queen (mobility even), plus tempo.
    EXPECT_EQ(Evaluate(FromFEN("rnbqkbnr/pppppppp/8/8/3Q4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")), 1028);
}

TEST_F(EvalTest, ImpossibleMaterialStaysBelowMateScores) {
    // Sixty-two queens: far past what 16 bits hold; the score keeps its sign.
    const Board white = FromFEN("4k3/8/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - - 0 1");
    EXPECT_GT(Evaluate(white), 20000);
    EXPECT_LT(Evaluate(white), 32000);
    const Board black = FromFEN("4k3/8/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ b - - 0 1");
    EXPECT_EQ(Evaluate(black), -Evaluate(white));
}

// A child scored from its parent's cached attack walks gets exactly the score of a
// fresh evaluation: every pseudo-legal child two plies deep from the perft positions
// (castling, en passant, promotions, pins) and from crowded hand-made ones.
TEST_F(EvalTest, ChildFromCacheEqualsFreshEvaluation) {
    std::vector<std::string> fens = {
        "1k6/8/8/8/8/8/8/QQQQQQK1 w - - 0 1",
        "rrrrkrrr/8/8/8/8/8/8/RRRRKRRR b - - 37 60",
        "nnnnknnn/bbbbbbbb/8/8/8/8/BBBBBBBB/NNNNKNNN w - - 99 80",
    };
    std::ifstream in(std::string(KESTRUM_TEST_DATA) + "/perft.epd");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) fens.push_back(line.substr(0, line.find(';')));
    ASSERT_GT(fens.size(), 20u);

    int compared = 0;
    auto checkChildren = [&](Board& parent) {
        const ReachCache cache(parent);
        MoveList moves;
        parent.GeneratePseudoMoves(moves);
        for (int i = 0; i < moves.Index; ++i) {
            parent.MakeMove<false>(moves.List[i]);
            ASSERT_EQ(EvaluateChild(parent, cache), Evaluate(parent)) << moves.List[i].MoveToString();
            ++compared;
            parent.UnMakeMove(moves.List[i]);
        }
    };
    for (const std::string& fen : fens) {
        Board b = FromFEN(fen);
        SCOPED_TRACE(fen);
        checkChildren(b);
        MoveList moves;
        b.GeneratePseudoMoves(moves);
        for (int i = 0; i < moves.Index; ++i) {
            b.MakeMove(moves.List[i]);
            checkChildren(b);
            b.UnMakeMove(moves.List[i]);
        }
    }
    EXPECT_GT(compared, 10000);
}
