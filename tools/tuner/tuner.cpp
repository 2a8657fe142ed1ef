// The game evaluation's tuner: Texel's logistic fit of the evaluation to game results.
//   kestrum_tuner --data positions.txt [--data more.txt] [--iterations N] [--threads T]
//                 [--rate R] [--limit N] [--out src/evaluation/game/weightValues.h]
// Each data line is "FEN;R", R the game's result from White's side (1, 0.5 or 0).
// Positions where a quiescence search over captures does not return the static score
// are left out, and so are those an endgame rule scores (the weights play no part
// there). The scaling constant K of the sigmoid is fitted first with the starting
// weights, then Adam moves every weight at once over the whole set. The files it
// writes record the command, each data file's size and checksum (as cksum prints
// them), and the commit the start weights (those compiled in) came from.
//   kestrum_tuner --records DIR [--wdl-out src/evaluation/game/wdlValues.h]
// fits only the win/draw/loss model, on the game search's scores and the results in
// the network generator's records (tools/datagen).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "datagen/sampleFile.h"
#include "evaluation/game/eval.h"
#include "evaluation/game/terms.h"
#include "evaluation/game/wdlValues.h"
#include "tuner/startCommit.h"

namespace {

using namespace evaluation::game;

struct Entry {
    uint16_t index;
    int16_t coef;
};

// A position as the fit sees it: its coefficients, and the blend's factors.
struct Position {
    uint32_t first, count;     // its entries in the shared list
    float mgFactor, egFactor;  // d score / d middlegame weight, per unit of coefficient
    float result;
    uint8_t material;  // pawns 1, minors 3, rooks 5, queens 9, both sides
    bool whiteToMove;
};

struct Data {
    std::vector<Entry> entries;
    std::vector<Position> positions;
    // Every tenth block of 2000 lines (whole games, mostly; fewer lines in a
    // small set): not fitted, only
    // measured. Positions of one game share its result, so holding out single
    // positions would measure the fit on games it has seen.
    std::vector<Position> held;
    long read = 0, noisy = 0, special = 0, bad = 0;
};

// Captures only, with the game evaluation standing pat.
int quiesce(board::Board& b, int alpha, int beta, int depth) {
    const int standPat = evaluation::game::evaluate(b);
    if (standPat >= beta || depth == 0) return standPat;
    if (standPat > alpha) alpha = standPat;
    board::MoveList moves;
    b.GeneratePseudoCaptures(moves);
    // The most valuable victim first.
    std::sort(moves.List, moves.List + moves.Index,
              [](board::Move x, board::Move y) { return x.Capture() > y.Capture(); });
    for (int k = 0; k < moves.Index; ++k) {
        const board::Move move = moves.List[k];
        if (!b.MakeLegal(move)) continue;
        const int score = -quiesce(b, -beta, -alpha, depth - 1);
        b.UnMakeMove(move);
        if (score > alpha) alpha = score;
        if (alpha >= beta) break;
    }
    return alpha;
}

bool readPosition(const std::string& line, bool heldOut, Data& d) {
    const size_t semicolon = line.rfind(';');
    if (semicolon == std::string::npos) return false;
    board::Board b{};
    if (!b.ParseFEN(line.substr(0, semicolon)).empty()) return false;
    const float result = std::strtof(line.c_str() + semicolon + 1, nullptr);
    ++d.read;
    const int standPat = evaluation::game::evaluate(b);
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
    int material = 0;
    for (board::Color c : {board::White, board::Black})
        material += board::PopCount(b.Bitboards[c][board::Pawn]) +
                    3 * board::PopCount(b.Bitboards[c][board::Knight] | b.Bitboards[c][board::Bishop]) +
                    5 * board::PopCount(b.Bitboards[c][board::Rook]) +
                    9 * board::PopCount(b.Bitboards[c][board::Queen]);
    p.material = static_cast<uint8_t>(material < 255 ? material : 255);
    p.whiteToMove = b.WhiteToMove == board::White;
    (heldOut ? d.held : d.positions).push_back(p);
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
    // Small sets (a test's sample) get smaller blocks, so that some are held out.
    const size_t block = std::max<size_t>(1, std::min<size_t>(2000, lines.size() / 20));
    std::vector<Data> parts(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < lines.size(); i += static_cast<size_t>(threads))
                if (!readPosition(lines[i], i / block % 10 == 9, parts[static_cast<size_t>(t)]))
                    ++parts[static_cast<size_t>(t)].bad;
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
        for (Position q : p.held) {
            q.first += base;
            all.held.push_back(q);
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
double loss(const Data& d, const Params& w, double k, int threads, Params* gradient, bool held = false) {
    std::vector<double> sums(static_cast<size_t>(threads), 0.0);
    std::vector<Params> grads(gradient ? static_cast<size_t>(threads) : 0, Params(w.size(), 0.0));
    std::vector<std::thread> pool;
    const std::vector<Position>& set = held ? d.held : d.positions;
    const size_t n = set.size();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            double sum = 0;
            for (size_t i = n * static_cast<size_t>(t) / static_cast<size_t>(threads);
                 i < n * static_cast<size_t>(t + 1) / static_cast<size_t>(threads); ++i) {
                const Position& p = set[i];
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

// A file's size and its POSIX checksum (CRC-32 over the bytes, then the length),
// as "cksum FILE" prints them, so that anyone can check the data of a fit.
struct FileSum {
    uint32_t crc = 0;
    uint64_t size = 0;
    bool read = false;
};

FileSum checksum(const std::string& path) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    FileSum sum;
    std::ifstream in(path, std::ios::binary);
    if (!in) return sum;
    uint32_t crc = 0;
    const auto add = [&](unsigned char byte) { crc = crc << 8 ^ table[(crc >> 24 ^ byte) & 0xFF]; };
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) add(static_cast<unsigned char>(buffer[static_cast<size_t>(i)]));
        sum.size += static_cast<uint64_t>(got);
    }
    for (uint64_t n = sum.size; n != 0; n >>= 8) add(static_cast<unsigned char>(n & 0xFF));
    sum.crc = ~crc;
    sum.read = !in.bad();
    return sum;
}

// How a weights file came about, as comment lines.
std::string provenance(const std::vector<std::string>& args, const std::vector<std::string>& files,
                       bool startWeights = true) {
    std::string text = "// Command:";
    for (const std::string& arg : args) {
        const bool plain = !arg.empty() && arg.find_first_of(" \t\n'\"\\$`*?;&|<>()") == std::string::npos;
        text += ' ' + (plain ? arg : "'" + arg + "'");
    }
    text += "\n";
    for (const std::string& file : files) {
        const FileSum sum = checksum(file);
        text +=
            "// Data: " + file + ": " + std::to_string(sum.size) + " bytes, cksum " + std::to_string(sum.crc) + "\n";
    }
    if (startWeights)
        text += "// Start weights: src/evaluation/game/weightValues.h of commit " KESTRUM_TUNER_START_COMMIT "\n";
    return text;
}

bool writeWeights(const std::string& path, const Params& w, const std::string& note, const std::string& origin) {
    std::ofstream out(path);
    out << "// Written by the tuner (tools/tuner): the game evaluation's weights, middlegame and\n"
           "// endgame pairs in the order of KESTRUM_GAME_TERMS.\n// "
        << note << "\n"
        << origin
        << "#pragma once\n\n#include \"evaluation/game/weights.h\"\n\nnamespace evaluation::game {\n\n"
           "// clang-format off\ninline constexpr Score weights[] = {\n";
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

// The win/draw/loss model: from the side to move's score s and the material m,
// win = sigmoid((s - a) / b) and loss = sigmoid((-s - a) / b), with a and b linear
// in m. Fitted by its log-likelihood of the games' results.
struct WdlModel {
    double p[4] = {150, 0, 80, 0};  // a = p0 + p1 * t, b = p2 + p3 * t, t = m / 78
};

// What the model sees of a position: the side to move's score, the material and
// the result for the side to move (1, 0.5 or 0).
struct WdlPoint {
    float score;
    float result;
    uint8_t material;
};

std::vector<WdlPoint> wdlPoints(const Data& d, const std::vector<Position>& set, const Params& w) {
    std::vector<WdlPoint> points;
    points.reserve(set.size());
    for (const Position& p : set) {
        const double white = score(d, p, w);
        points.push_back(
            {static_cast<float>(p.whiteToMove ? white : -white), p.whiteToMove ? p.result : 1 - p.result, p.material});
    }
    return points;
}

// The log-loss of the three outcomes over a set, and its gradient.
double wdlLoss(const std::vector<WdlPoint>& set, const WdlModel& m, double* grad) {
    double sum = 0, g[4] = {0, 0, 0, 0};
    for (const WdlPoint& p : set) {
        const double s = p.score, result = p.result;
        // As the engine reads the model: at most the starting material.
        const double t = std::min<int>(p.material, 78) / 78.0;
        const double a = m.p[0] + m.p[1] * t, b = std::max(1.0, m.p[2] + m.p[3] * t);
        const double win = 1 / (1 + std::exp(-(s - a) / b)), loss = 1 / (1 + std::exp(-(-s - a) / b));
        const double draw = std::max(1e-9, 1 - win - loss);
        // d win / d a, d win / d b, and the same for the loss.
        const double dwa = -win * (1 - win) / b, dwb = -win * (1 - win) * (s - a) / (b * b);
        const double dla = -loss * (1 - loss) / b, dlb = -loss * (1 - loss) * (-s - a) / (b * b);
        double da, db;
        if (result > 0.75) sum -= std::log(std::max(1e-9, win)), da = -dwa / win, db = -dwb / win;
        else if (result < 0.25) sum -= std::log(std::max(1e-9, loss)), da = -dla / loss, db = -dlb / loss;
        else sum -= std::log(draw), da = (dwa + dla) / draw, db = (dwb + dlb) / draw;
        g[0] += da, g[1] += da * t, g[2] += db, g[3] += db * t;
    }
    const double n = static_cast<double>(set.size());
    if (grad)
        for (int i = 0; i < 4; ++i) grad[i] = g[i] / n;
    return sum / n;
}

// The log-loss of knowing only how often games are won, drawn and lost.
double baseRateLoss(const std::vector<WdlPoint>& set) {
    double counts[3] = {0, 0, 0};
    for (const WdlPoint& p : set) ++counts[p.result > 0.75 ? 0 : p.result < 0.25 ? 2 : 1];
    double sum = 0;
    const double n = static_cast<double>(set.size());
    for (double c : counts)
        if (c > 0) sum -= c * std::log(c / n);
    return sum / n;
}

WdlModel fitWdl(const std::vector<WdlPoint>& points, int iterations) {
    // Four numbers need no more than a couple of hundred thousand positions.
    std::vector<WdlPoint> sample;
    const size_t step = points.size() / 200000 + 1;
    for (size_t i = 0; i < points.size(); i += step) sample.push_back(points[i]);
    WdlModel m;
    double mo[4] = {}, ve[4] = {}, g[4];
    for (int it = 1; it <= iterations; ++it) {
        wdlLoss(sample, m, g);
        for (int i = 0; i < 4; ++i) {
            mo[i] = 0.9 * mo[i] + 0.1 * g[i];
            ve[i] = 0.999 * ve[i] + 0.001 * g[i] * g[i];
            m.p[i] -= 2.0 * (mo[i] / (1 - std::pow(0.9, it))) / (std::sqrt(ve[i] / (1 - std::pow(0.999, it))) + 1e-9);
        }
    }
    return m;
}

bool writeWdl(const std::string& path, const WdlModel& m, const std::string& note, const std::string& origin) {
    std::ofstream out(path);
    out << "// Written by the tuner (tools/tuner --wdl-out): the win/draw/loss model's constants.\n// " << note << "\n"
        << origin << "#pragma once\n\nnamespace evaluation::game {\n\n"
        << "// a = wdlA[0] + wdlA[1] * m / 78 and b = wdlB[0] + wdlB[1] * m / 78, m the material.\n"
        << "inline constexpr double wdlA[2] = {" << m.p[0] << ", " << m.p[1] << "};\n"
        << "inline constexpr double wdlB[2] = {" << m.p[2] << ", " << m.p[3] << "};\n"
        << "\n}  // namespace evaluation::game\n";
    return static_cast<bool>(out);
}

// The generator's records (tools/datagen): each position with the game search's own
// score, so the model is fitted to the scores the engine reports. A folder stands
// for its .kdat shards. Every tenth game is held out, whole.
struct Records {
    std::vector<std::string> files;
    std::vector<WdlPoint> fitted, held;
};

Records loadRecords(const std::vector<std::string>& paths) {
    Records r;
    for (const std::string& path : paths) {
        if (std::filesystem::is_directory(path)) {
            std::vector<std::string> inDir;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.path().extension() == ".kdat") inDir.push_back(entry.path().string());
            std::sort(inDir.begin(), inDir.end());
            if (inDir.empty()) {
                std::fprintf(stderr, "kestrum_tuner: no .kdat file in %s\n", path.c_str());
                std::exit(2);
            }
            r.files.insert(r.files.end(), inDir.begin(), inDir.end());
        } else {
            r.files.push_back(path);
        }
    }
    for (const std::string& file : r.files) {
        netdata::FileHeader header;
        std::vector<netdata::Sample> samples;
        if (const std::string error = netdata::readFile(file, header, samples); !error.empty()) {
            std::fprintf(stderr, "kestrum_tuner: %s\n", error.c_str());
            std::exit(2);
        }
        for (const netdata::Sample& s : samples) {
            int material = 0;
            for (int k = 0; k < board::PopCount(s.occupied); ++k) {
                static constexpr int value[8] = {0, 1, 3, 3, 5, 9, 0, 0};  // none, pawn .. king
                material += value[s.nibble(k) & 7];
            }
            const float white = s.result / 2.0f;
            const WdlPoint p{static_cast<float>(s.score), s.black ? 1 - white : white,
                             static_cast<uint8_t>(material < 255 ? material : 255)};
            (s.game % 10 == 9 ? r.held : r.fitted).push_back(p);
        }
    }
    return r;
}

// A whole number in min..max, or the usage error.
long number(const std::string& option, const std::string& text, long min, long max) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < min || value > max) {
        std::fprintf(stderr, "kestrum_tuner: %s takes a whole number from %ld to %ld, not '%s'\n", option.c_str(), min,
                     max, text.c_str());
        std::exit(2);
    }
    return value;
}

double real(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0) {
        std::fprintf(stderr, "kestrum_tuner: %s takes a number of 0 or more, not '%s'\n", option.c_str(), text.c_str());
        std::exit(2);
    }
    return value;
}

// Fits only the win/draw/loss model, on the generator's records: the compiled
// model and the fitted one measured on the same games.
int fitRecords(const std::vector<std::string>& paths, const std::string& wdlPath,
               const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const Records r = loadRecords(paths);
    std::printf("records: %zu files, %zu positions fitted, %zu held out (every tenth game) (%.1f s)\n", r.files.size(),
                r.fitted.size(), r.held.size(), seconds());
    if (r.fitted.empty() || r.held.empty()) {
        std::fprintf(stderr, "kestrum_tuner: too few games in the records to fit and hold out\n");
        return 1;
    }
    WdlModel compiled;
    compiled.p[0] = wdlA[0], compiled.p[1] = wdlA[1], compiled.p[2] = wdlB[0], compiled.p[3] = wdlB[1];
    const double compiledFitted = wdlLoss(r.fitted, compiled, nullptr),
                 compiledHeld = wdlLoss(r.held, compiled, nullptr);
    std::printf("compiled model: a = %.1f %+.1f m/78, b = %.1f %+.1f m/78; log-loss %.4f fitted, %.4f held out\n",
                compiled.p[0], compiled.p[1], compiled.p[2], compiled.p[3], compiledFitted, compiledHeld);
    const WdlModel m = fitWdl(r.fitted, 800);
    const double fitted = wdlLoss(r.fitted, m, nullptr), held = wdlLoss(r.held, m, nullptr);
    const double base = baseRateLoss(r.held);
    std::printf(
        "win/draw/loss model: a = %.1f %+.1f m/78, b = %.1f %+.1f m/78; log-loss %.4f fitted, %.4f "
        "held out, against %.4f from the result frequencies alone (%.1f s)\n",
        m.p[0], m.p[1], m.p[2], m.p[3], fitted, held, base, seconds());
    if (!wdlPath.empty()) {
        char note[240];
        std::snprintf(note, sizeof note,
                      "Fitted on the game search's scores in %zu positions of self-play: log-loss %.4f on held-out\n"
                      "// games (%.4f with the model before), against %.4f from the result frequencies alone.",
                      r.fitted.size(), held, compiledHeld, base);
        if (!writeWdl(wdlPath, m, note, provenance(args, r.files, false))) {
            std::fprintf(stderr, "cannot write %s\n", wdlPath.c_str());
            return 1;
        }
        std::printf("model written to %s\n", wdlPath.c_str());
    }
    // The fit minimises the loss on its own positions: it cannot end above the compiled model there.
    return fitted <= compiledFitted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files, records;
    std::string outPath, wdlPath;
    int iterations = 500, threads = 2;
    double rate = 0.5, lambda = 3e-7;
    long limit = 0, minPositions = 2000;
    std::vector<std::string> fixedTerms;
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
        else if (arg == "--records") records.push_back(value());
        else if (arg == "--out") outPath = value();
        else if (arg == "--wdl-out") wdlPath = value();
        else if (arg == "--iterations") iterations = static_cast<int>(number(arg, value(), 0, 1000000));
        else if (arg == "--threads") threads = static_cast<int>(number(arg, value(), 1, 256));
        else if (arg == "--rate") rate = real(arg, value());
        else if (arg == "--limit") limit = number(arg, value(), 0, 1L << 40);
        else if (arg == "--lambda") lambda = real(arg, value());
        else if (arg == "--min-positions") minPositions = number(arg, value(), 0, 1L << 40);
        else if (arg == "--fix") fixedTerms.push_back(value());
        else {
            std::fprintf(
                stderr,
                "usage: kestrum_tuner --data FILE [--data FILE] [--iterations N] [--threads T] "
                "[--rate R] [--lambda L] [--min-positions N] [--fix TERM] [--limit N] [--out FILE] [--wdl-out FILE]\n"
                "       kestrum_tuner --records FILE|FOLDER [--records ...] [--wdl-out FILE]\n");
            return 2;
        }
    }
    if (!records.empty()) {
        if (!files.empty() || !outPath.empty()) {
            std::fprintf(stderr, "kestrum_tuner: --records fits only the win/draw/loss model: no --data or --out\n");
            return 2;
        }
        board::InitBoard();
        return fitRecords(records, wdlPath, std::vector<std::string>(argv, argv + argc));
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
    std::printf(
        "positions: %ld read, %zu quiet kept, %ld not quiet, %ld scored by endgame rules, %ld unreadable "
        "(%.1f s)\n",
        d.read, d.positions.size(), d.noisy, d.special, d.bad, seconds());
    if (d.positions.empty()) return 1;

    Params w(2 * termCount);
    for (int i = 0; i < termCount; ++i) w[2 * i] = mgOf(weights[i]), w[2 * i + 1] = egOf(weights[i]);
    const double k = fitK(d, w, threads);
    const double before = loss(d, w, k, threads, nullptr), heldBefore = loss(d, w, k, threads, nullptr, true);
    std::printf("K = %.4f, loss before %.6f (held-out positions %.6f)\n", k, before, heldBefore);
    const Params initial = w;
    // A weight that few positions use would learn their noise: it keeps its start.
    std::vector<long> uses(termCount, 0);
    for (const Position& p : d.positions)
        for (uint32_t j = p.first; j < p.first + p.count; ++j) ++uses[d.entries[j].index];
    std::vector<bool> frozen(termCount);
    int frozenCount = 0;
    for (int i = 0; i < termCount; ++i) frozenCount += (frozen[i] = uses[i] < minPositions);
    std::printf("%d of %d weights used by fewer than %ld positions keep their start values\n", frozenCount,
                int{termCount}, minPositions);
    // Terms named by --fix keep theirs too.
    for (const std::string& name : fixedTerms) {
        bool found = false;
        for (const TermInfo& t : termInfo)
            if (name == t.name) {
                found = true;
                for (int i = t.offset; i < t.offset + t.size; ++i) frozen[static_cast<size_t>(i)] = true;
            }
        if (!found) {
            std::fprintf(stderr, "kestrum_tuner: no term %s\n", name.c_str());
            return 2;
        }
        std::printf("%s keeps its start values\n", name.c_str());
    }

    // Adam, the whole set each step.
    Params m(w.size(), 0.0), v(w.size(), 0.0), g;
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    double current = before;
    for (int it = 1; it <= iterations; ++it) {
        current = loss(d, w, k, threads, &g);
        // A little pull towards the starting weights keeps those that few positions
        // see from wandering off on their noise.
        for (size_t i = 0; i < w.size(); ++i) g[i] = frozen[i / 2] ? 0 : g[i] + 2 * lambda * (w[i] - initial[i]);
        for (size_t i = 0; i < w.size(); ++i) {
            m[i] = beta1 * m[i] + (1 - beta1) * g[i];
            v[i] = beta2 * v[i] + (1 - beta2) * g[i] * g[i];
            const double mHat = m[i] / (1 - std::pow(beta1, it)), vHat = v[i] / (1 - std::pow(beta2, it));
            w[i] -= rate * mHat / (std::sqrt(vHat) + epsilon);
        }
        if (it % 50 == 0 || it == iterations)
            std::printf("iteration %d: loss %.6f, held-out %.6f (%.1f s)\n", it, current,
                        loss(d, w, k, threads, nullptr, true), seconds());
        std::fflush(stdout);
    }
    // The weights are written rounded: the loss after is of the rounded weights.
    for (double& x : w) x = std::round(x);
    const double after = loss(d, w, k, threads, nullptr), heldAfter = loss(d, w, k, threads, nullptr, true);
    std::printf(
        "loss before %.6f, after %.6f; held-out positions %.6f, after %.6f (K %.4f, %zu positions fitted, "
        "%zu held out, %.1f s)\n",
        before, after, heldBefore, heldAfter, k, d.positions.size(), d.held.size(), seconds());
    const std::string origin = provenance(std::vector<std::string>(argv, argv + argc), files);
    if (!outPath.empty()) {
        char note[200];
        std::snprintf(note, sizeof note,
                      "Fitted on %zu quiet positions of self-play: loss %.6f before, %.6f after, K %.4f.",
                      d.positions.size(), before, after, k);
        if (!writeWeights(outPath, w, note, origin)) {
            std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
            return 1;
        }
        std::printf("weights written to %s\n", outPath.c_str());
    }
    if (!wdlPath.empty()) {
        const std::vector<WdlPoint> fittedPoints = wdlPoints(d, d.positions, w), heldPoints = wdlPoints(d, d.held, w);
        const WdlModel m = fitWdl(fittedPoints, 800);
        const double fitted = wdlLoss(fittedPoints, m, nullptr), held = wdlLoss(heldPoints, m, nullptr);
        std::printf(
            "win/draw/loss model: a = %.1f %+.1f m/78, b = %.1f %+.1f m/78; log-loss %.4f fitted, %.4f "
            "held out, against %.4f from the result frequencies alone (%.1f s)\n",
            m.p[0], m.p[1], m.p[2], m.p[3], fitted, held, baseRateLoss(heldPoints), seconds());
        char note[200];
        std::snprintf(note, sizeof note,
                      "Log-loss %.4f on held-out positions, against %.4f from the result frequencies alone.", held,
                      baseRateLoss(heldPoints));
        if (!writeWdl(wdlPath, m, note, origin)) {
            std::fprintf(stderr, "cannot write %s\n", wdlPath.c_str());
            return 1;
        }
    }
    // With no iteration asked for the weights are only measured (and written back):
    // nothing was meant to fall.
    return iterations == 0 || after < before ? 0 : 1;
}
