// The game evaluation's tuner: Texel's logistic fit of the evaluation to game results.
//   kestrum_tuner --data positions.txt [--data more.txt] [--iterations N] [--threads T]
//                 [--rate R] [--limit N] [--out src/evaluation/gameWeightValues.h]
// Each data line is "FEN;R", R the game's result from White's side (1, 0.5 or 0).
// Positions where a quiescence search over captures does not return the static score
// are left out, and so are those an endgame rule scores (the weights play no part
// there). The scaling constant K of the sigmoid is fitted first with the starting
// weights, then Adam moves every weight at once over the whole set.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "evaluation/gameEval.h"
#include "evaluation/gameEvalTerms.h"

namespace {

using namespace evaluation::game;

struct Entry {
    uint16_t index;
    int16_t coef;
};

// A position as the fit sees it: its coefficients, and the blend's factors.
struct Position {
    uint32_t first, count;  // its entries in the shared list
    float mgFactor, egFactor;  // d score / d middlegame weight, per unit of coefficient
    float result;
};

struct Data {
    std::vector<Entry> entries;
    std::vector<Position> positions;
    long read = 0, noisy = 0, special = 0, bad = 0;
};

// Captures only, with the game evaluation standing pat.
int quiesce(board::Board& b, int alpha, int beta, int depth) {
    const int standPat = evaluation::evaluateForGame(b);
    if (standPat >= beta || depth == 0) return standPat;
    if (standPat > alpha) alpha = standPat;
    board::MoveList moves;
    b.GeneratePseudoCaptures(moves);
    // The most valuable victim first.
    std::sort(moves.List, moves.List + moves.Index,
              [](board::Move x, board::Move y) { return x.Capture() > y.Capture(); });
    const board::Color color = b.WhiteToMove;
    for (int k = 0; k < moves.Index; ++k) {
        const board::Move move = moves.List[k];
        b.MakeMove(move);
        if (!b.IsUnderAttack(b.KingSquare(color), color)) {
            const int score = -quiesce(b, -beta, -alpha, depth - 1);
            if (score > alpha) alpha = score;
        }
        b.UnMakeMove(move);
        if (alpha >= beta) break;
    }
    return alpha;
}

bool readPosition(const std::string& line, Data& d) {
    const size_t semicolon = line.rfind(';');
    if (semicolon == std::string::npos) return false;
    board::Board b{};
    if (!b.ParseFEN(line.substr(0, semicolon)).empty()) return false;
    const float result = std::strtof(line.c_str() + semicolon + 1, nullptr);
    ++d.read;
    const int standPat = evaluation::evaluateForGame(b);
    if (b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove) || quiesce(b, -32000, 32000, 12) != standPat) {
        ++d.noisy;
        return true;
    }
    Trace t;
    evaluate(b, t);
    if (t.special) {
        ++d.special;
        return true;
    }
    Position p;
    p.first = static_cast<uint32_t>(d.entries.size());
    for (int i = 0; i < termCount; ++i)
        if (t.coef[i]) d.entries.push_back({static_cast<uint16_t>(i), t.coef[i]});
    p.count = static_cast<uint32_t>(d.entries.size()) - p.first;
    p.mgFactor = t.phase / 256.0f * t.fade / 200.0f;
    p.egFactor = (256 - t.phase) / 256.0f * t.scale / 64.0f * t.fade / 200.0f;
    p.result = result;
    d.positions.push_back(p);
    return true;
}

Data load(const std::vector<std::string>& files, long limit, int threads) {
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        std::ifstream in(file);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            std::exit(2);
        }
        for (std::string line; std::getline(in, line) && (limit <= 0 || long(lines.size()) < limit);)
            if (!line.empty()) lines.push_back(line);
    }
    std::vector<Data> parts(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < lines.size(); i += static_cast<size_t>(threads))
                if (!readPosition(lines[i], parts[static_cast<size_t>(t)])) ++parts[static_cast<size_t>(t)].bad;
        });
    for (auto& th : pool) th.join();
    Data all;
    for (Data& p : parts) {
        const uint32_t base = static_cast<uint32_t>(all.entries.size());
        all.entries.insert(all.entries.end(), p.entries.begin(), p.entries.end());
        for (Position q : p.positions) {
            q.first += base;
            all.positions.push_back(q);
        }
        all.read += p.read;
        all.noisy += p.noisy;
        all.special += p.special;
        all.bad += p.bad;
    }
    return all;
}

// Weights as floats: [2 * i] middlegame, [2 * i + 1] endgame.
using Params = std::vector<double>;

double score(const Data& d, const Position& p, const Params& w) {
    double mg = 0, eg = 0;
    for (uint32_t k = p.first; k < p.first + p.count; ++k) {
        const Entry e = d.entries[k];
        mg += w[2 * e.index] * e.coef;
        eg += w[2 * e.index + 1] * e.coef;
    }
    return mg * p.mgFactor + eg * p.egFactor;
}

double sigmoid(double k, double s) { return 1.0 / (1.0 + std::pow(10.0, -k * s / 400.0)); }

// Mean squared error of the predicted result; with a gradient when asked.
double loss(const Data& d, const Params& w, double k, int threads, Params* gradient) {
    std::vector<double> sums(static_cast<size_t>(threads), 0.0);
    std::vector<Params> grads(gradient ? static_cast<size_t>(threads) : 0, Params(w.size(), 0.0));
    std::vector<std::thread> pool;
    const size_t n = d.positions.size();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            double sum = 0;
            for (size_t i = n * static_cast<size_t>(t) / static_cast<size_t>(threads);
                 i < n * static_cast<size_t>(t + 1) / static_cast<size_t>(threads); ++i) {
                const Position& p = d.positions[i];
                const double s = sigmoid(k, score(d, p, w));
                const double error = p.result - s;
                sum += error * error;
                if (gradient) {
                    // d loss / d score, for one position.
                    const double g = -2.0 * error * s * (1.0 - s) * k * std::log(10.0) / 400.0;
                    Params& out = grads[static_cast<size_t>(t)];
                    for (uint32_t j = p.first; j < p.first + p.count; ++j) {
                        const Entry e = d.entries[j];
                        out[2 * e.index] += g * e.coef * p.mgFactor;
                        out[2 * e.index + 1] += g * e.coef * p.egFactor;
                    }
                }
            }
            sums[static_cast<size_t>(t)] = sum;
        });
    for (auto& th : pool) th.join();
    double total = 0;
    for (double s : sums) total += s;
    if (gradient) {
        gradient->assign(w.size(), 0.0);
        for (const Params& g : grads)
            for (size_t i = 0; i < w.size(); ++i) (*gradient)[i] += g[i] / static_cast<double>(n);
    }
    return total / static_cast<double>(n);
}

// The K that fits the starting weights best: a golden-section search.
double fitK(const Data& d, const Params& w, int threads) {
    double lo = 0.05, hi = 4.0;
    const double r = (std::sqrt(5.0) - 1) / 2;
    double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
    double fa = loss(d, w, a, threads, nullptr), fb = loss(d, w, b, threads, nullptr);
    for (int i = 0; i < 40; ++i) {
        if (fa < fb) {
            hi = b, b = a, fb = fa, a = hi - r * (hi - lo), fa = loss(d, w, a, threads, nullptr);
        } else {
            lo = a, a = b, fa = fb, b = lo + r * (hi - lo), fb = loss(d, w, b, threads, nullptr);
        }
    }
    return (lo + hi) / 2;
}

bool writeWeights(const std::string& path, const Params& w, const std::string& note) {
    std::ofstream out(path);
    out << "// Written by the tuner (tools/tuner): the game evaluation's weights, middlegame and\n"
           "// endgame pairs in the order of KESTRUM_GAME_TERMS.\n// "
        << note
        << "\n#pragma once\n\n#include \"evaluation/gameWeights.h\"\n\nnamespace evaluation::game {\n\n"
           "// clang-format off\ninline constexpr Score weights[termCount] = {\n";
    for (const TermInfo& t : termInfo) {
        out << "    // " << t.name << "\n";
        for (int i = 0; i < t.size; i += 8) {
            out << "   ";
            for (int j = i; j < std::min(i + 8, t.size); ++j)
                out << " S(" << std::lround(w[2 * (t.offset + j)]) << ", " << std::lround(w[2 * (t.offset + j) + 1])
                    << "),";
            out << "\n";
        }
    }
    out << "};\n// clang-format on\n\n}  // namespace evaluation::game\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string outPath;
    int iterations = 500, threads = 2;
    double rate = 1.0;
    long limit = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return std::string(argv[++i]);
        };
        if (arg == "--data") files.push_back(value());
        else if (arg == "--out") outPath = value();
        else if (arg == "--iterations") iterations = std::stoi(value());
        else if (arg == "--threads") threads = std::max(1, std::stoi(value()));
        else if (arg == "--rate") rate = std::stod(value());
        else if (arg == "--limit") limit = std::stol(value());
        else {
            std::fprintf(stderr,
                         "usage: kestrum_tuner --data FILE [--data FILE] [--iterations N] [--threads T] "
                         "[--rate R] [--limit N] [--out FILE]\n");
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "kestrum_tuner: no --data file\n");
        return 2;
    }
    board::InitBoard();
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const Data d = load(files, limit, threads);
    std::printf("positions: %ld read, %zu quiet kept, %ld not quiet, %ld scored by endgame rules, %ld unreadable "
                "(%.1f s)\n",
                d.read, d.positions.size(), d.noisy, d.special, d.bad, seconds());
    if (d.positions.empty()) return 1;

    Params w(2 * termCount);
    for (int i = 0; i < termCount; ++i) w[2 * i] = mgOf(weights[i]), w[2 * i + 1] = egOf(weights[i]);
    const double k = fitK(d, w, threads);
    const double before = loss(d, w, k, threads, nullptr);
    std::printf("K = %.4f, loss before %.6f\n", k, before);

    // Adam, the whole set each step.
    Params m(w.size(), 0.0), v(w.size(), 0.0), g;
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    double current = before;
    for (int it = 1; it <= iterations; ++it) {
        current = loss(d, w, k, threads, &g);
        for (size_t i = 0; i < w.size(); ++i) {
            m[i] = beta1 * m[i] + (1 - beta1) * g[i];
            v[i] = beta2 * v[i] + (1 - beta2) * g[i] * g[i];
            const double mHat = m[i] / (1 - std::pow(beta1, it)), vHat = v[i] / (1 - std::pow(beta2, it));
            w[i] -= rate * mHat / (std::sqrt(vHat) + epsilon);
        }
        if (it % 50 == 0 || it == iterations)
            std::printf("iteration %d: loss %.6f (%.1f s)\n", it, current, seconds());
        std::fflush(stdout);
    }
    // The weights are written rounded: the loss after is of the rounded weights.
    for (double& x : w) x = std::round(x);
    const double after = loss(d, w, k, threads, nullptr);
    std::printf("loss before %.6f, after %.6f (K %.4f, %zu positions, %.1f s)\n", before, after, k,
                d.positions.size(), seconds());
    if (!outPath.empty()) {
        char note[200];
        std::snprintf(note, sizeof note, "Fitted on %zu quiet positions of self-play: loss %.6f before, %.6f after, K %.4f.",
                      d.positions.size(), before, after, k);
        if (!writeWeights(outPath, w, note)) {
            std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
            return 1;
        }
        std::printf("weights written to %s\n", outPath.c_str());
    }
    return after < before ? 0 : 1;
}
