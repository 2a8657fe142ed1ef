// Micro-benchmarks of the hot operations: generation, make/unmake, the attack
// test, evaluation (of a position, and of its children from its cached attack walks),
// the game search's evaluation (hand-written and network) and exchange evaluation, over a few
// middlegame positions.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"
#include "board/perft.h"
#include "evaluation/evaluate.h"
#include "evaluation/game/eval.h"
#include "evaluation/network/accumulator.h"
#include "evaluation/network/evaluate.h"
#include "search/see.h"

namespace {

// Times the engine's inner operations one by one with Google Benchmark. Each benchmark takes its
// own boards from positions(), and those that replay moves list them before the timed loop, so
// generation stays out of their figures. One iteration runs over all three positions, so a
// reported time is for the whole set and not for one call; PerftDepth3 alone uses just the first.
// The same boards serve every iteration, so each move made is taken back before the next, which
// keeps the prepared lists valid. DoNotOptimize marks results as used, so the compiler cannot drop
// the work.
const char* fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
};

// Returns boards by value, so a benchmark may change its own without touching another's. The flag
// makes InitBoard run once, ahead of the first ParseFEN.
std::vector<board::Board> positions() {
    static bool ready = false;
    if (!ready) {
        board::InitBoard();
        ready = true;
    }
    std::vector<board::Board> boards;
    for (const char* fen : fens) {
        // The braces zero every field without a default of its own, the unmake stack's index among
        // them.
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
            // A new list for each call, so no moves carry over from the position before;
            // constructing it is part of the time.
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
                // The default KeepHash applies here, so the hash update is part of the cost,
                // unlike in the child evaluations below.
                boards[i].MakeMove(lists[i].List[k]);
                // The next move in the list belongs to the parent position, so this one has to be
                // undone first, with the same move.
                boards[i].UnMakeMove(lists[i].List[k]);
            }
    // The loop itself yields no value, so a field that the moves change is marked as used at the
    // end.
    benchmark::DoNotOptimize(boards[0].Hash);
}
BENCHMARK(MakeUnmakeAllMoves);

// The king's own colour is passed, as IsUnderAttack looks at the pieces of the other one. None of
// the six kings is in check, so no call returns early at a found attacker.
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
            // Built while the board is still the parent, then shared by all its children. It
            // stands inside the timed loop, so its cost is spread over the moves of the position.
            const evaluation::ReachCache reach(boards[i]);
            for (int k = 0; k < moves[i].Index; ++k) {
                boards[i].MakeMove<false>(moves[i].List[k]);
                // Cached is a template argument, so the choice is settled at compile time and adds
                // no branch to the timing.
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
    // Counts over all iterations, as SetItemsProcessed expects a total; the library turns it into
    // evaluations per second, comparable with NetworkEvaluateChildren.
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

// A network of random weights of a trained one's sizes: the speed does not depend on them.
const evaluation::network::Network& randomNetwork() {
    static const std::unique_ptr<evaluation::network::Network> net = [] {
        auto n = std::make_unique<evaluation::network::Network>();
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> small(-40, 40), out(-127, 127);
        for (int16_t& w : n->ftWeights) w = static_cast<int16_t>(small(rng));
        // Shifted to 0..80: a draw of -40 becomes 0 and one of 40 becomes 80, so no bias is
        // negative.
        for (int16_t& w : n->ftBias) w = static_cast<int16_t>(small(rng) + 40);
        for (int16_t& w : n->outWeights) w = static_cast<int16_t>(out(rng));
        return n;
    }();
    return *net;
}

// The game search's way: the move's change recorded, the child's sums from the
// parent's, the rules and the output.
void NetworkEvaluateChildren(benchmark::State& state) {
    auto boards = positions();
    auto stack = std::make_unique<evaluation::network::AccumulatorStack>();
    std::vector<board::MoveList> moves(boards.size());
    for (size_t i = 0; i < boards.size(); ++i) boards[i].GeneratePseudoMoves(moves[i]);
    int64_t evaluations = 0;
    for (auto _ : state)
        for (size_t i = 0; i < boards.size(); ++i) {
            // Done once per position before its moves, so its time is included while the
            // evaluation count leaves it out.
            stack->reset(&randomNetwork(), boards[i]);
            for (int k = 0; k < moves[i].Index; ++k) {
                // Gets the board before the move is made, so it must stay ahead of MakeMove. Index
                // 0 is the parent and 1 the child for every sibling, with no step to take the
                // record back.
                stack->onMove(0, boards[i], moves[i].List[k]);
                boards[i].MakeMove<false>(moves[i].List[k]);
                benchmark::DoNotOptimize(evaluation::network::evaluate(*stack, 1, boards[i]));
                boards[i].UnMakeMove(moves[i].List[k]);
                ++evaluations;
            }
        }
    state.SetItemsProcessed(evaluations);
}
BENCHMARK(NetworkEvaluateChildren);

// Computes the accumulator from the board alone, with no parent or move given: the cost to set
// against the recorded changes above.
void NetworkRefresh(benchmark::State& state) {
    auto boards = positions();
    evaluation::network::Accumulator acc;
    for (auto _ : state)
        for (auto& b : boards) {
            evaluation::network::refresh(randomNetwork(), b, acc);
            benchmark::DoNotOptimize(acc.v[0][0]);
        }
}
BENCHMARK(NetworkRefresh);

void ExchangeEvaluation(benchmark::State& state) {
    auto boards = positions();
    std::vector<board::MoveList> captures(boards.size());
    // Listed once, as the loop makes no move: seeCapture is given the board with the capture still
    // to be played.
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
