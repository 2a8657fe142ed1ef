// The network's trainer: fits the perspective network of network.h to the game
// search's scores and the games' results that tools/datagen wrote.
//   kestrum_trainer --data FILE_OR_DIR [--data ...] --out NET.knet [--epochs E] [--threads T]
//                   [--seed S] [--lambda L] [--k K] [--lr R] [--batch B] [--hold-out PERCENT]
//                   [--limit N] [--init NET.knet]
// The fitted quantity is the expected result: sigmoid(cp / K) for the network's cp
// against lambda * sigmoid(score / K) + (1 - lambda) * result, by mean squared error,
// with Adam over mini-batches. K is 400 unless asked (--k 0 fits it, as the K for
// which the search's own scores predict the results best): the fitted K of these
// games is about 150, past +-500 cp its sigmoid is flat, and the network would learn
// little of how large an advantage is, which the search's margins read.
// Held out by whole games (a hash of the game's number), never by single positions:
// the positions of one game share its result, and a position's neighbours are near
// copies of it.
// Deterministic for a seed whatever the thread count (for one build of the trainer):
// a batch is cut into a fixed number of chunks whatever the threads, each chunk's
// gradient is summed in its positions' order and the chunks in theirs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "board/init.h"
#include "datagen/sampleFile.h"
#include "network.h"

namespace {

using netfile::hidden;
using netfile::inputs;

constexpr int maxPieces = 32;

struct Options {
    std::vector<std::string> data;
    std::string out;
    int epochs = 10;
    int threads = 1;
    uint64_t seed = 1;
    double lambda = 0.75;
    double k = 400;  // 0: fitted
    double lr = 0.005;
    int batch = 16384;
    int holdOutPercent = 5;
    long long limit = 0;
    std::string init;  // a network file to start from
};

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A position as the fit sees it: each perspective's inputs and its two targets.
struct Position {
    uint16_t features[2][maxPieces];  // [0] the side to move's, [1] the other's
    uint8_t count;
    float score;   // the search's, centipawns for the side to move
    float result;  // for the side to move: 0, 0.5, 1
};

Position toPosition(const netdata::Sample& s) {
    Position p;
    p.count = 0;
    const int stm = s.black;
    int k = 0;
    for (uint64_t left = s.occupied; left; left &= left - 1, ++k) {
        const int square = __builtin_ctzll(left);
        const int v = s.nibble(k);
        p.features[0][p.count] = static_cast<uint16_t>(netfile::feature(stm, v >> 3, v & 7, square));
        p.features[1][p.count] = static_cast<uint16_t>(netfile::feature(stm ^ 1, v >> 3, v & 7, square));
        ++p.count;
    }
    p.score = s.score;
    const float white = s.result / 2.0f;
    p.result = stm == 0 ? white : 1 - white;
    return p;
}

struct Data {
    std::vector<Position> train, held;
    uint64_t checksum = 0xcbf29ce484222325ULL;
    long long positions = 0;
};

Data load(const Options& o) {
    std::vector<std::string> files;
    for (const std::string& path : o.data) {
        if (std::filesystem::is_directory(path)) {
            std::vector<std::string> inDir;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.path().extension() == ".kdat") inDir.push_back(entry.path().string());
            std::sort(inDir.begin(), inDir.end());
            if (inDir.empty()) {
                std::fprintf(stderr, "kestrum_trainer: no .kdat file in %s\n", path.c_str());
                std::exit(2);
            }
            files.insert(files.end(), inDir.begin(), inDir.end());
        } else {
            files.push_back(path);
        }
    }
    Data d;
    for (const std::string& file : files) {
        netdata::FileHeader header;
        std::vector<netdata::Sample> samples;
        const std::string error = netdata::readFile(file, header, samples);
        if (!error.empty()) {
            std::fprintf(stderr, "kestrum_trainer: %s\n", error.c_str());
            std::exit(2);
        }
        // The checksum of what was read: the records' bytes, in the order read.
        for (const netdata::Sample& s : samples) {
            uint8_t bytes[netdata::recordBytes];
            netdata::encode(s, bytes);
            d.checksum = netfile::fnv1a64(bytes, sizeof bytes, d.checksum);
            const bool heldOut =
                mix(s.game ^ (uint64_t{header.seed} << 32)) % 100 < static_cast<uint64_t>(o.holdOutPercent);
            (heldOut ? d.held : d.train).push_back(toPosition(s));
            ++d.positions;
            if (o.limit > 0 && d.positions >= o.limit) break;
        }
        if (o.limit > 0 && d.positions >= o.limit) break;
    }
    return d;
}

// Runs job(t) on threads 0..count-1 and waits for them.
template <typename Job>
void parallel(int count, const Job& job) {
    if (count == 1) return job(0);
    std::vector<std::thread> pool;
    for (int t = 0; t < count; ++t) pool.emplace_back(job, t);
    for (auto& th : pool) th.join();
}

// The part of 0..n that thread t of count takes.
inline size_t from(size_t n, int t, int count) { return n * static_cast<size_t>(t) / static_cast<size_t>(count); }

// Rows on cache lines of their own: threads that add to neighbouring columns of a
// row must not share a line.
template <typename T>
struct CacheAligned {
    using value_type = T;
    CacheAligned() = default;
    template <typename U>
    CacheAligned(const CacheAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{64})); }
    void deallocate(T* p, size_t) { ::operator delete (p, std::align_val_t{64}); }
    bool operator==(const CacheAligned&) const { return true; }
};
using Floats = std::vector<float, CacheAligned<float>>;

// The hidden neurons thread t of count takes: whole cache lines of 16.
inline size_t columnFrom(int t, int count) { return 16 * from(hidden / 16, t, count); }

struct Network {
    Floats ftW = Floats(inputs * hidden), ftB = Floats(hidden), outW = Floats(2 * hidden);
    float outB = 0;
};

constexpr float ftLimit = 3.8f;  // 33 inputs of 3.8 * 255 stay within int16
constexpr float outLimit = 127.0f / 64.0f;

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// The forward pass of one position: both accumulators into acc, the output returned.
float forward(const Network& n, const Position& p, float* acc) {
    for (int half = 0; half < 2; ++half) {
        float* a = acc + half * hidden;
        std::copy(n.ftB.begin(), n.ftB.end(), a);
        for (int k = 0; k < p.count; ++k) {
            const float* w = n.ftW.data() + size_t{p.features[half][k]} * hidden;
            for (int j = 0; j < hidden; ++j) a[j] += w[j];
        }
    }
    float y = n.outB;
    for (int j = 0; j < 2 * hidden; ++j) y += std::clamp(acc[j], 0.0f, 1.0f) * n.outW[static_cast<size_t>(j)];
    return y;
}

struct Trainer {
    const Options& o;
    double k;
    Network net;
    Network gradient, m, v;
    long long step = 0;
    // One batch's working space.
    // The gradient of each chunk of a batch.
    static constexpr int chunks = 12;
    std::vector<Network> chunkGradients = std::vector<Network>(chunks);
    std::vector<double> losses;

    Trainer(const Options& options, double kValue) : o(options), k(kValue) {
        // Uniform starting weights: about 30 inputs a position put the accumulators
        // within the activation's range.
        uint64_t state = o.seed;
        const auto uniform = [&](float limit) {
            state = mix(state);
            return static_cast<float>((static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1) * limit);
        };
        for (float& w : net.ftW) w = uniform(0.15f);
        for (float& w : net.ftB) w = 0.25f + uniform(0.1f);
        for (float& w : net.outW) w = uniform(0.1f);
        gradient = m = v = Network{};
        losses.resize(static_cast<size_t>(o.batch));
    }

    double target(const Position& p) const { return o.lambda * sigmoid(p.score / k) + (1 - o.lambda) * p.result; }

    // The loss of one position given its output y; its derivative by y into dLoss.
    double lossOf(const Position& p, float y, float* dLoss) const {
        const double cp = double{y} * netfile::scale;
        const double s = sigmoid(cp / k), t = target(p);
        if (dLoss) *dLoss = static_cast<float>(2 * (s - t) * s * (1 - s) * netfile::scale / k);
        return (s - t) * (s - t);
    }

    // One step of Adam on the positions set[order[first..first+count)]; the batch's
    // summed loss returned.
    double trainBatch(const std::vector<Position>& set, const std::vector<uint32_t>& order, size_t first, size_t count,
                      double lr) {
        const int T = o.threads;
        // The batch in a fixed number of chunks, each summed in the positions' order
        // into a gradient of its own, and the chunks summed in their order: the same
        // sums whatever the thread count.
        std::atomic<int> nextChunk{0};
        parallel(T, [&](int) {
            alignas(64) float a[2 * hidden], g[2 * hidden];
            for (int c; (c = nextChunk.fetch_add(1)) < chunks;) {
                Network& G = chunkGradients[static_cast<size_t>(c)];
                std::fill(G.ftW.begin(), G.ftW.end(), 0.0f);
                std::fill(G.ftB.begin(), G.ftB.end(), 0.0f);
                std::fill(G.outW.begin(), G.outW.end(), 0.0f);
                G.outB = 0;
                for (size_t i = from(count, c, chunks); i < from(count, c + 1, chunks); ++i) {
                    const Position& p = set[order[first + i]];
                    const float y = forward(net, p, a);
                    float d;
                    losses[i] = lossOf(p, y, &d);
                    for (int j = 0; j < 2 * hidden; ++j) {
                        G.outW[static_cast<size_t>(j)] += d * std::clamp(a[j], 0.0f, 1.0f);
                        g[j] = a[j] > 0.0f && a[j] < 1.0f ? d * net.outW[static_cast<size_t>(j)] : 0.0f;
                    }
                    for (int j = 0; j < hidden; ++j) G.ftB[static_cast<size_t>(j)] += g[j] + g[hidden + j];
                    for (int half = 0; half < 2; ++half)
                        for (int q = 0; q < p.count; ++q) {
                            float* row = G.ftW.data() + size_t{p.features[half][q]} * hidden;
                            const float* add = g + half * hidden;
                            for (int j = 0; j < hidden; ++j) row[j] += add[j];
                        }
                    G.outB += d;
                }
            }
        });
        parallel(T, [&](int t) {
            const size_t a = columnFrom(t, T) * inputs, b = columnFrom(t + 1, T) * inputs;
            for (size_t i = a; i < b; ++i) {
                float sum = 0;
                for (const Network& G : chunkGradients) sum += G.ftW[i];
                gradient.ftW[i] = sum;
            }
        });
        gradient.outB = 0;
        std::fill(gradient.ftB.begin(), gradient.ftB.end(), 0.0f);
        std::fill(gradient.outW.begin(), gradient.outW.end(), 0.0f);
        for (const Network& G : chunkGradients) {
            for (size_t j = 0; j < G.ftB.size(); ++j) gradient.ftB[j] += G.ftB[j];
            for (size_t j = 0; j < G.outW.size(); ++j) gradient.outW[j] += G.outW[j];
            gradient.outB += G.outB;
        }
        double sum = 0;
        for (size_t i = 0; i < count; ++i) sum += losses[i];
        ++step;
        const double scaleBy = 1.0 / static_cast<double>(count);
        const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
        const double c1 = 1 - std::pow(b1, static_cast<double>(step)), c2 = 1 - std::pow(b2, static_cast<double>(step));
        const auto adam = [&](float* w, float* gr, float* mo, float* ve, size_t n, float limit) {
            for (size_t i = 0; i < n; ++i) {
                const double gi = gr[i] * scaleBy;
                mo[i] = static_cast<float>(b1 * mo[i] + (1 - b1) * gi);
                ve[i] = static_cast<float>(b2 * ve[i] + (1 - b2) * gi * gi);
                const double update = lr * (mo[i] / c1) / (std::sqrt(ve[i] / c2) + eps);
                w[i] = std::clamp(static_cast<float>(w[i] - update), -limit, limit);
            }
        };
        parallel(T, [&](int t) {
            const size_t a = columnFrom(t, T) * inputs, b = columnFrom(t + 1, T) * inputs;
            adam(net.ftW.data() + a, gradient.ftW.data() + a, m.ftW.data() + a, v.ftW.data() + a, b - a, ftLimit);
        });
        adam(net.ftB.data(), gradient.ftB.data(), m.ftB.data(), v.ftB.data(), hidden, ftLimit);
        adam(net.outW.data(), gradient.outW.data(), m.outW.data(), v.outW.data(), 2 * hidden, outLimit);
        adam(&net.outB, &gradient.outB, &m.outB, &v.outB, 1, 1e6f);
        return sum;
    }

    // The mean loss over a set with the float network.
    double meanLoss(const std::vector<Position>& set) {
        std::vector<double> part(set.size());
        parallel(o.threads, [&](int t) {
            std::vector<float> a(2 * hidden);
            for (size_t i = from(set.size(), t, o.threads); i < from(set.size(), t + 1, o.threads); ++i)
                part[i] = lossOf(set[i], forward(net, set[i], a.data()), nullptr);
        });
        double sum = 0;
        for (double x : part) sum += x;
        return set.empty() ? 0 : sum / static_cast<double>(set.size());
    }
};

netfile::Quantised quantise(const Network& n) {
    netfile::Quantised q;
    const auto to16 = [](double x) { return static_cast<int16_t>(std::clamp<long>(std::lround(x), -32767, 32767)); };
    for (size_t i = 0; i < n.ftW.size(); ++i) q.ftWeights[i] = to16(n.ftW[i] * netfile::qa);
    for (size_t i = 0; i < n.ftB.size(); ++i) q.ftBias[i] = to16(n.ftB[i] * netfile::qa);
    for (size_t i = 0; i < n.outW.size(); ++i) q.outWeights[i] = to16(n.outW[i] * netfile::qb);
    q.outBias = static_cast<int32_t>(std::lround(double{n.outB} * netfile::qa * netfile::qb));
    return q;
}

// The K for which sigmoid(score / K) predicts the results best: a golden-section search.
double fitK(const std::vector<Position>& set) {
    const size_t step = set.size() / 1000000 + 1;
    const auto error = [&](double k) {
        double sum = 0;
        for (size_t i = 0; i < set.size(); i += step) {
            const double e = sigmoid(set[i].score / k) - set[i].result;
            sum += e * e;
        }
        return sum;
    };
    double lo = 50, hi = 2000;
    const double r = (std::sqrt(5.0) - 1) / 2;
    double a = hi - r * (hi - lo), b = lo + r * (hi - lo), fa = error(a), fb = error(b);
    for (int i = 0; i < 50; ++i) {
        if (fa < fb) hi = b, b = a, fb = fa, a = hi - r * (hi - lo), fa = error(a);
        else lo = a, a = b, fa = fb, b = lo + r * (hi - lo), fb = error(b);
    }
    return (lo + hi) / 2;
}

// "--print NET [--fen FEN]...": a network file's header, and its integer score of
// each position, for checks beside the engine's own inference.
int printNetwork(const std::string& path, const std::vector<std::string>& fens) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string header;
    netfile::Quantised q;
    if (const std::string error = netfile::parse(file, header, q); !error.empty()) {
        std::fprintf(stderr, "kestrum_trainer: %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    std::printf("%s", header.c_str());
    board::InitBoard();
    for (const std::string& fen : fens) {
        board::Board b{};
        if (const std::string error = b.ParseFEN(fen); !error.empty()) {
            std::fprintf(stderr, "kestrum_trainer: %s: %s\n", fen.c_str(), error.c_str());
            return 2;
        }
        netdata::Sample s;
        netdata::fromBoard(b, 0, 1, 0, s);
        const Position p = toPosition(s);
        int f0[maxPieces], f1[maxPieces];
        for (int i = 0; i < p.count; ++i) f0[i] = p.features[0][i], f1[i] = p.features[1][i];
        std::printf("score %d: %s\n", q.evaluate(f0, p.count, f1, p.count), fen.c_str());
    }
    return 0;
}

void usage(std::FILE* out = stderr) {
    std::fprintf(out,
                 "usage: kestrum_trainer --data FILE_OR_DIR [--data ...] --out NET.knet [--epochs E] [--threads T]\n"
                 "                       [--seed S] [--lambda L] [--k K] [--lr R] [--batch B] [--hold-out PERCENT]\n"
                 "                       [--limit N] [--init NET.knet]\n"
                 "       kestrum_trainer --print NET.knet [--fen FEN]...\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc >= 3 && std::string(argv[1]) == "--print") {
        std::vector<std::string> fens;
        for (int i = 3; i + 1 < argc && std::string(argv[i]) == "--fen"; i += 2) fens.push_back(argv[i + 1]);
        return printNetwork(argv[2], fens);
    }
    std::string command = "kestrum_trainer";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const std::string value = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        const auto need = [&](double lo, double hi) {
            if (end == value.c_str() || *end != '\0' || !(number >= lo && number <= hi)) {
                std::fprintf(stderr, "kestrum_trainer: %s needs a number from %g to %g\n", arg.c_str(), lo, hi);
                std::exit(2);
            }
            return number;
        };
        if (arg == "--data") o.data.push_back(value);
        else if (arg == "--out") o.out = value;
        else if (arg == "--epochs") o.epochs = static_cast<int>(need(0, 10000));
        else if (arg == "--threads") o.threads = static_cast<int>(need(1, 256));
        else if (arg == "--seed") o.seed = static_cast<uint64_t>(need(0, 1e18));
        else if (arg == "--lambda") o.lambda = need(0, 1);
        else if (arg == "--k") o.k = need(0, 100000);
        else if (arg == "--lr") o.lr = need(1e-9, 10);
        else if (arg == "--batch") o.batch = static_cast<int>(need(1, 1 << 22));
        else if (arg == "--hold-out") o.holdOutPercent = static_cast<int>(need(0, 50));
        else if (arg == "--limit") o.limit = static_cast<long long>(need(0, 1e15));
        else if (arg == "--init") o.init = value;
        else {
            usage();
            return 2;
        }
    }
    if (o.data.empty() || o.out.empty()) {
        usage();
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const Data d = load(o);
    std::printf("positions: %lld read, %zu to fit, %zu held out (whole games), data %s (%.1f s)\n", d.positions,
                d.train.size(), d.held.size(), netfile::hex64(d.checksum).c_str(), seconds());
    if (d.train.empty()) {
        std::fprintf(stderr, "kestrum_trainer: no position to fit\n");
        return 1;
    }
    const double fitted = fitK(d.train), k = o.k > 0 ? o.k : fitted;
    std::printf("K = %.1f (the search's scores fit the results best with %.1f), lambda %.2f\n", k, fitted, o.lambda);
    Trainer trainer(o, k);
    if (!o.init.empty()) {
        // From a network's integer weights: --epochs 0 measures it on these games.
        std::ifstream in(o.init, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string header;
        netfile::Quantised q;
        if (const std::string error = netfile::parse(file, header, q); !error.empty()) {
            std::fprintf(stderr, "kestrum_trainer: %s: %s\n", o.init.c_str(), error.c_str());
            return 2;
        }
        for (size_t i = 0; i < q.ftWeights.size(); ++i) trainer.net.ftW[i] = q.ftWeights[i] / float{netfile::qa};
        for (size_t i = 0; i < q.ftBias.size(); ++i) trainer.net.ftB[i] = q.ftBias[i] / float{netfile::qa};
        for (size_t i = 0; i < q.outWeights.size(); ++i) trainer.net.outW[i] = q.outWeights[i] / float{netfile::qb};
        trainer.net.outB = static_cast<float>(q.outBias / double{netfile::qa * netfile::qb});
        std::printf("starting from %s\n", o.init.c_str());
    }
    const double heldBefore = trainer.meanLoss(d.held);
    std::printf("epoch 0: held-out %.6f\n", heldBefore);
    std::fflush(stdout);

    std::vector<uint32_t> order(d.train.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    uint64_t shuffleState = mix(o.seed ^ 0x53485546464C45ULL);
    const size_t batchesPerEpoch = (order.size() + static_cast<size_t>(o.batch) - 1) / static_cast<size_t>(o.batch);
    const double totalBatches = static_cast<double>(batchesPerEpoch) * o.epochs;
    double heldAfter = heldBefore, trainLoss = 0;
    for (int epoch = 1; epoch <= o.epochs; ++epoch) {
        // Fisher-Yates with our own generator: the same order on every standard library.
        for (size_t i = order.size() - 1; i > 0; --i) {
            shuffleState = mix(shuffleState);
            std::swap(order[i], order[shuffleState % (i + 1)]);
        }
        double sum = 0;
        for (size_t b = 0; b < batchesPerEpoch; ++b) {
            // The rate falls along a cosine to a twentieth of its start.
            const double progress = (static_cast<double>(epoch - 1) * batchesPerEpoch + b) / totalBatches;
            const double lr = o.lr * (0.05 + 0.95 * 0.5 * (1 + std::cos(3.141592653589793 * progress)));
            const size_t first = b * static_cast<size_t>(o.batch);
            sum += trainer.trainBatch(d.train, order, first, std::min<size_t>(o.batch, order.size() - first), lr);
        }
        trainLoss = sum / static_cast<double>(order.size());
        heldAfter = trainer.meanLoss(d.held);
        std::printf("epoch %d: training %.6f, held-out %.6f (%.1f s)\n", epoch, trainLoss, heldAfter, seconds());
        std::fflush(stdout);
    }

    const netfile::Quantised q = quantise(trainer.net);
    // The integer network's loss on the held-out games, as the engine will score them.
    double quantisedLoss = 0;
    for (const Position& p : d.held) {
        int f0[maxPieces], f1[maxPieces];
        for (int i = 0; i < p.count; ++i) f0[i] = p.features[0][i], f1[i] = p.features[1][i];
        const int cp = q.evaluate(f0, p.count, f1, p.count);
        quantisedLoss += trainer.lossOf(p, static_cast<float>(cp) / netfile::scale, nullptr);
    }
    if (!d.held.empty()) quantisedLoss /= static_cast<double>(d.held.size());
    std::printf("held-out %.6f before, %.6f after, %.6f with the integer weights\n", heldBefore, heldAfter,
                quantisedLoss);

    char kLine[32], lambdaLine[32], lossLine[160];
    std::snprintf(kLine, sizeof kLine, "k: %.1f", k);
    std::snprintf(lambdaLine, sizeof lambdaLine, "lambda: %.2f", o.lambda);
    std::snprintf(lossLine, sizeof lossLine, "loss: training %.6f held-out %.6f (%zu positions of whole games)",
                  trainLoss, heldAfter, d.held.size());
    const std::vector<std::string> lines = {
        std::string("architecture: ") + netfile::architecture,
        "command: " + command,
        "data: " + netfile::hex64(d.checksum) + " " + std::to_string(d.positions),
        "seed: " + std::to_string(o.seed),
        "epochs: " + std::to_string(o.epochs),
        kLine,
        lambdaLine,
        lossLine,
    };
    const std::vector<uint8_t> bytes = netfile::fileBytes(q, lines);
    std::ofstream out(o.out, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kestrum_trainer: cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("network written to %s (%zu bytes, %.1f s)\n", o.out.c_str(), bytes.size(), seconds());
    return 0;
}
