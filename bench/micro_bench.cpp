// Micro-benchmarks of the hot operations: generation, make/unmake, the attack
// test, evaluation (of a position, and of its children from its cached attack walks),
// the game search's evaluation and exchange evaluation, over a few middlegame positions.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"
#include "board/perft.h"
#include "evaluation/evaluate.h"
#include "evaluation/game/eval.h"
#include "search/see.h"

namespace {

const char* fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
};

std::vector<board::Board> positions() {
    static bool ready = false;
    if (!ready) {
        board::InitBoard();
        ready = true;
    }
    std::vector<board::Board> boards;
    for (const char* fen : fens) {
        board::Board b{};
        b.ParseFEN(fen);
        boards.push_back(b);
    }
    return boards;
}

void GenerateMoves(benchmark::State& state) {
    auto boards = positions();
    for (auto _ : state)
        for (auto& b : boards) {
            board::MoveList moves;
            b.GeneratePseudoMoves(moves);
            benchmark::DoNotOptimize(moves.Index);
        }
}
BENCHMARK(GenerateMoves);

void GenerateCaptures(benchmark::State& state) {
    auto boards = positions();
    for (auto _ : state)
        for (auto& b : boards) {
            board::MoveList moves;
            b.GeneratePseudoCaptures(moves);
            benchmark::DoNotOptimize(moves.Index);
        }
}
BENCHMARK(GenerateCaptures);

void MakeUnmakeAllMoves(benchmark::State& state) {
    auto boards = positions();
    std::vector<board::MoveList> lists(boards.size());
    for (size_t i = 0; i < boards.size(); ++i) boards[i].GeneratePseudoMoves(lists[i]);
    for (auto _ : state)
        for (size_t i = 0; i < boards.size(); ++i)
            for (int k = 0; k < lists[i].Index; ++k) {
                boards[i].MakeMove(lists[i].List[k]);
                boards[i].UnMakeMove(lists[i].List[k]);
            }
    benchmark::DoNotOptimize(boards[0].Hash);
}
BENCHMARK(MakeUnmakeAllMoves);

void KingAttackedTest(benchmark::State& state) {
    auto boards = positions();
    for (auto _ : state)
        for (auto& b : boards)
            for (board::Color c : {board::White, board::Black})
                benchmark::DoNotOptimize(b.IsUnderAttack(b.KingSquare(c), c));
}
BENCHMARK(KingAttackedTest);

void Evaluate(benchmark::State& state) {
    auto boards = positions();
    for (auto _ : state)
        for (auto& b : boards) benchmark::DoNotOptimize(evaluation::Evaluate(b));
}
BENCHMARK(Evaluate);

// Every child of each position made (without the hash, as the zero-window search
// does) and scored, from scratch or from the parent's cached attack walks.
template <bool Cached>
void EvaluateChildren(benchmark::State& state) {
    auto boards = positions();
    std::vector<board::MoveList> moves(boards.size());
    for (size_t i = 0; i < boards.size(); ++i) boards[i].GeneratePseudoMoves(moves[i]);
    for (auto _ : state)
        for (size_t i = 0; i < boards.size(); ++i) {
            const evaluation::ReachCache reach(boards[i]);
            for (int k = 0; k < moves[i].Index; ++k) {
                boards[i].MakeMove<false>(moves[i].List[k]);
                benchmark::DoNotOptimize(Cached ? evaluation::EvaluateChild(boards[i], reach)
                                                : evaluation::Evaluate(boards[i]));
                boards[i].UnMakeMove(moves[i].List[k]);
            }
        }
}
BENCHMARK(EvaluateChildren<false>);
BENCHMARK(EvaluateChildren<true>);

// The game search's evaluation, of the positions and of every child of theirs
// (the children share pawn structures, as in a search, so the pawn table hits).
void GameEvaluate(benchmark::State& state) {
    auto boards = positions();
    for (auto _ : state)
        for (auto& b : boards) benchmark::DoNotOptimize(evaluation::game::evaluate(b));
}
BENCHMARK(GameEvaluate);

void GameEvaluateChildren(benchmark::State& state) {
    auto boards = positions();
    std::vector<board::MoveList> moves(boards.size());
    for (size_t i = 0; i < boards.size(); ++i) boards[i].GeneratePseudoMoves(moves[i]);
    int64_t evaluations = 0;
    for (auto _ : state)
        for (size_t i = 0; i < boards.size(); ++i)
            for (int k = 0; k < moves[i].Index; ++k) {
                boards[i].MakeMove<false>(moves[i].List[k]);
                benchmark::DoNotOptimize(evaluation::game::evaluate(boards[i]));
                boards[i].UnMakeMove(moves[i].List[k]);
                ++evaluations;
            }
    state.SetItemsProcessed(evaluations);
}
BENCHMARK(GameEvaluateChildren);

void ExchangeEvaluation(benchmark::State& state) {
    auto boards = positions();
    std::vector<board::MoveList> captures(boards.size());
    for (size_t i = 0; i < boards.size(); ++i) boards[i].GeneratePseudoCaptures(captures[i]);
    for (auto _ : state)
        for (size_t i = 0; i < boards.size(); ++i)
            for (int k = 0; k < captures[i].Index; ++k)
                benchmark::DoNotOptimize(search::seeCapture(boards[i], captures[i].List[k]).value);
}
BENCHMARK(ExchangeEvaluation);

void PerftDepth3(benchmark::State& state) {
    auto boards = positions();
    for (auto _ : state) benchmark::DoNotOptimize(board::Perft(boards[0], 3));
}
BENCHMARK(PerftDepth3);

}  // namespace
