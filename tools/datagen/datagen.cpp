// The network's data generator: the game search plays itself at a fixed node budget
// a move, and the quiet positions of its games are written with the search's score
// and the game's result (sampleFile.h).
//   kestrum_datagen --out DIR [--processes N] [--positions P] [--nodes N] [--seed S]
//                   [--openings FILE.epd] [--book-share PERCENT] [--random-plies R] [--hash MB]
// N worker processes each write DIR/shard-K.kdat; worker K plays the games numbered
// K, K + N, K + 2N..., and game g depends only on the seed, the node budget and g,
// so a run is the same for a seed and a budget. Run the same command again to resume:
// each worker cuts its shard back to before its last game and plays on from there.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/zobrist.h"
#include "sampleFile.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/game/thread.h"
#include "search/search.h"
#include "search/searchThreads.h"
#include "search/stop.h"

namespace {

struct Options {
    std::string out;
    int processes = 1;
    long long positions = 1000000;
    int nodes = 5000;
    uint64_t seed = 1;
    std::string openings;
    double bookShare = 0.5;  // of the games, when there is a book
    int randomPlies = -1;    // -1: 8 from the start position, 4 after a book line
    int hashMB = 16;
    int skipPlies = 16;
    int maxScore = 3000;
    int progressSeconds = 10;
    int worker = -1;  // set in the worker processes
};

// The keys are drawn from a fixed seed: with random keys the table's collisions, and
// so the games, would differ from run to run.
constexpr uint64_t keySeed = 0x4B53544441544131ULL;

// Scores past this for both sides' searches in a row end the game as a win.
constexpr int winScore = 1200;
constexpr int winPlies = 6;
// Scores this close to zero for this long, late enough, end it as a draw.
constexpr int drawScore = 10;
constexpr int drawPlies = 12;
constexpr int drawFromPly = 80;
constexpr int maxGamePlies = 600;
// Openings farther from equal than this are thrown away for the next.
constexpr int maxOpeningScore = 400;

volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

uint64_t mix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string shardPath(const Options& o, int shard) {
    char name[32];
    std::snprintf(name, sizeof name, "shard-%03d.kdat", shard);
    return (std::filesystem::path(o.out) / name).string();
}

bool inCheck(const board::Board& b) { return b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove); }

bool insufficientMaterial(const board::Board& b) {
    const auto& w = b.Bitboards[board::White];
    const auto& k = b.Bitboards[board::Black];
    if (w[board::Pawn] | k[board::Pawn] | w[board::Rook] | k[board::Rook] | w[board::Queen] | k[board::Queen])
        return false;
    return board::PopCount(w[board::Knight] | w[board::Bishop] | k[board::Knight] | k[board::Bishop]) <= 1;
}

// A game's start: a book line or the start position, then random legal moves.
bool openGame(const Options& o, const std::vector<std::string>& book, uint64_t& rng, board::Board& b) {
    const bool fromBook = !book.empty() && static_cast<double>(mix(rng) % 1000000) < o.bookShare * 1e6;
    b = board::Board{};
    const std::string fen =
        fromBook ? book[mix(rng) % book.size()] : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    if (!b.ParseFEN(fen).empty()) return false;
    const int base = o.randomPlies >= 0 ? o.randomPlies : fromBook ? 4 : 8;
    // One ply more half the time, so that either side may move first from the book.
    const int plies = base + static_cast<int>(mix(rng) % 2);
    for (int i = 0; i < plies; ++i) {
        board::Move moves[256];
        const int count = search::legalMoves(b, moves, 256);
        if (count == 0) return false;
        b.MakeMove(moves[mix(rng) % static_cast<uint64_t>(count)]);
        b.unMakeInfoIndex = 0;
    }
    board::Move moves[1];
    return search::legalMoves(b, moves, 1) > 0;
}

// Plays game number g to its end; its kept positions go into samples. False when
// stopped before the end.
bool playGame(const Options& o, const std::vector<std::string>& book, uint32_t g,
              std::vector<netdata::Sample>& samples) {
    uint64_t rng = o.seed ^ (0xA24BAED4963EE407ULL * (uint64_t{g} + 1));
    mix(rng);
    static board::Board b;
    for (;;) {
        samples.clear();
        while (!openGame(o, book, rng, b)) {
        }
        search::game::newGame();
        std::vector<uint64_t> keys{b.RepetitionKey()};
        std::vector<netdata::Sample> game;
        int result = -1;  // for White: 0, 1, 2
        int winRun = 0, winSide = -1, drawRun = 0;
        bool rejected = false;
        for (int ply = 0; result < 0; ++ply) {
            if (stopRequested) return false;
            board::Move any[1];
            if (search::legalMoves(b, any, 1) == 0) {
                result = inCheck(b) ? (b.WhiteToMove == board::White ? 0 : 2) : 1;
                break;
            }
            if (b.HalfmoveClock >= 100 || insufficientMaterial(b) ||
                std::count(keys.begin(), keys.end(), keys.back()) >= 3 || ply >= maxGamePlies) {
                result = 1;
                break;
            }
            search::game::setGameKeys(keys.data(), static_cast<int>(keys.size()));
            search::prepareSearch();
            search::SearchLimits limits;
            limits.nodes = o.nodes;
            b.Nodes = 0;
            const search::SearchResult r = search::game::Run(b, limits, nullptr);
            const int score = r.score;
            if (ply == 0 && std::abs(score) > maxOpeningScore) {
                rejected = true;
                break;
            }
            const board::Move move = r.bestMove;
            const int gamePly = b.Ply;
            const bool mate = std::abs(score) >= search::game::MateBound;
            if (gamePly >= o.skipPlies && !inCheck(b) && move.Capture() == board::None &&
                move.Promotion() == board::None && !mate && std::abs(score) <= o.maxScore) {
                netdata::Sample s;
                if (netdata::fromBoard(b, score, 1, g, s)) game.push_back(s);
            }
            // Adjudication, from White's side.
            const int white = b.WhiteToMove == board::White ? score : -score;
            if (std::abs(white) >= winScore) {
                const int side = white > 0 ? 2 : 0;
                winRun = side == winSide ? winRun + 1 : 1;
                winSide = side;
            } else {
                winRun = 0, winSide = -1;
            }
            drawRun = std::abs(score) <= drawScore ? drawRun + 1 : 0;
            if (winRun >= winPlies) result = winSide;
            else if (gamePly >= drawFromPly && drawRun >= drawPlies) result = 1;
            if (result >= 0) break;
            b.MakeMove(move);
            b.unMakeInfoIndex = 0;
            if (b.HalfmoveClock == 0) keys.clear();
            keys.push_back(b.RepetitionKey());
        }
        if (rejected) continue;
        for (netdata::Sample& s : game) s.result = static_cast<uint8_t>(result);
        samples = std::move(game);
        return true;
    }
}

std::vector<std::string> readBook(const std::string& path) {
    std::vector<std::string> lines;
    if (path.empty()) return lines;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "kestrum_datagen: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    for (std::string line; std::getline(in, line);) {
        // EPD: the first four fields are the position; the clocks are added.
        std::vector<std::string> fields;
        size_t at = 0;
        while (fields.size() < 4 && at < line.size()) {
            const size_t space = line.find(' ', at);
            fields.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
            at = space == std::string::npos ? line.size() : space + 1;
        }
        if (fields.size() < 4) continue;
        const std::string fen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " 0 1";
        board::Board b{};
        if (b.ParseFEN(fen).empty()) lines.push_back(fen);
    }
    if (lines.empty()) {
        std::fprintf(stderr, "kestrum_datagen: no position in %s\n", path.c_str());
        std::exit(2);
    }
    return lines;
}

// Everything else that shapes the games or what is kept of them: a resume with other
// settings would mix two kinds of data in one shard.
uint32_t settingsChecksum(const Options& o, const std::vector<std::string>& book) {
    uint32_t h = 2166136261u;
    const auto add = [&](const std::string& text) {
        for (unsigned char c : text) h = (h ^ c) * 16777619u;
        h = (h ^ 0xFFu) * 16777619u;
    };
    add(std::to_string(o.hashMB) + " " + std::to_string(static_cast<int>(o.bookShare * 100 + 0.5)) + " " +
        std::to_string(o.randomPlies) + " " + std::to_string(o.skipPlies) + " " + std::to_string(o.maxScore));
    for (const std::string& line : book) add(line);
    return h;
}

long long shardRecords(const Options& o, int shard) {
    std::error_code error;
    const auto size = std::filesystem::file_size(shardPath(o, shard), error);
    if (error || size < netdata::headerBytes) return 0;
    return static_cast<long long>((size - netdata::headerBytes) / netdata::recordBytes);
}

int runWorker(const Options& o) {
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    const std::vector<std::string> book = readBook(o.openings);
    search::game::setHashSize(o.hashMB);
    const std::string path = shardPath(o, o.worker);
    netdata::FileHeader header;
    header.seed = o.seed;
    header.nodes = static_cast<uint32_t>(o.nodes);
    header.shard = static_cast<uint32_t>(o.worker);
    header.shards = static_cast<uint32_t>(o.processes);
    header.settings = settingsChecksum(o, book);
    // Resuming: the games so far stay, but the last is played again, since it may
    // have been cut off in the middle.
    uint32_t next = static_cast<uint32_t>(o.worker);
    long long keep = -1, have = 0;
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) >= netdata::headerBytes) {
        netdata::FileHeader old;
        std::vector<netdata::Sample> samples;
        std::string error = netdata::readFile(path, old, samples);
        if (!error.empty() && error.find("ends in the middle") == std::string::npos) {
            std::fprintf(stderr, "kestrum_datagen: %s\n", error.c_str());
            return 2;
        }
        if (old.seed != header.seed || old.nodes != header.nodes || old.shard != header.shard ||
            old.shards != header.shards || old.settings != header.settings) {
            std::fprintf(stderr,
                         "kestrum_datagen: %s was written with seed %" PRIu64
                         ", %u nodes, shard %u of %u, settings "
                         "%08x (these are %08x): resume it with the same options, or write elsewhere\n",
                         path.c_str(), old.seed, old.nodes, old.shard, old.shards, old.settings, header.settings);
            return 2;
        }
        keep = static_cast<long long>(samples.size());
        if (!samples.empty()) {
            next = samples.back().game;
            while (keep > 0 && samples[static_cast<size_t>(keep - 1)].game == next) --keep;
        }
        have = keep;
    }
    netdata::Writer writer;
    if (std::string error = writer.open(path, header, keep); !error.empty()) {
        std::fprintf(stderr, "kestrum_datagen: %s\n", error.c_str());
        return 2;
    }
    const long long target = o.positions / o.processes + (o.worker < o.positions % o.processes ? 1 : 0);
    std::vector<netdata::Sample> samples;
    for (uint32_t g = next; have < target && !stopRequested; g += static_cast<uint32_t>(o.processes)) {
        if (!playGame(o, book, g, samples)) break;
        if (!writer.write(samples)) {
            std::fprintf(stderr, "kestrum_datagen: cannot write %s\n", path.c_str());
            return 2;
        }
        have += static_cast<long long>(samples.size());
    }
    return 0;
}

void usage(std::FILE* out = stderr) {
    std::fprintf(out,
                 "usage: kestrum_datagen --out DIR [--processes N] [--positions P] [--nodes N] [--seed S]\n"
                 "                       [--openings FILE.epd] [--book-share PERCENT] [--random-plies R] [--hash MB]\n"
                 "                       [--skip-plies N] [--max-score CP] [--progress-seconds S]\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.processes = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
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
        const long long number = std::strtoll(value.c_str(), &end, 10);
        const bool isNumber = end != value.c_str() && *end == '\0';
        const auto need = [&](long long lo, long long hi) {
            if (!isNumber || number < lo || number > hi) {
                std::fprintf(stderr, "kestrum_datagen: %s needs a whole number from %lld to %lld\n", arg.c_str(), lo,
                             hi);
                std::exit(2);
            }
            return number;
        };
        if (arg == "--out") o.out = value;
        else if (arg == "--processes") o.processes = static_cast<int>(need(1, 256));
        else if (arg == "--positions") o.positions = need(1, 1LL << 40);
        else if (arg == "--nodes") o.nodes = static_cast<int>(need(1, 100000000));
        else if (arg == "--seed") o.seed = static_cast<uint64_t>(need(0, INT64_MAX));
        else if (arg == "--openings") o.openings = value;
        else if (arg == "--book-share") o.bookShare = static_cast<double>(need(0, 100)) / 100;
        else if (arg == "--random-plies") o.randomPlies = static_cast<int>(need(0, 40));
        else if (arg == "--hash") o.hashMB = static_cast<int>(need(1, search::game::maxHashMB));
        else if (arg == "--skip-plies") o.skipPlies = static_cast<int>(need(0, 200));
        else if (arg == "--max-score") o.maxScore = static_cast<int>(need(100, 32000));
        else if (arg == "--progress-seconds") o.progressSeconds = static_cast<int>(need(1, 3600));
        else if (arg == "--worker") o.worker = static_cast<int>(need(0, 255));
        else {
            usage();
            return 2;
        }
    }
    if (o.out.empty()) {
        usage();
        return 2;
    }
    board::InitBoard();
    board::generateZobristConstants(keySeed);
    search::setSearchThreads(1);
    if (o.worker >= 0) return runWorker(o);

    readBook(o.openings);  // refused here once rather than in every worker
    std::error_code error;
    std::filesystem::create_directories(o.out, error);
    if (error) {
        std::fprintf(stderr, "kestrum_datagen: cannot make %s: %s\n", o.out.c_str(), error.message().c_str());
        return 2;
    }
    // Every shard already there must be one of this run's, before any worker starts.
    {
        const std::vector<std::string> book = readBook(o.openings);
        for (const auto& entry : std::filesystem::directory_iterator(o.out)) {
            const std::string name = entry.path().filename().string();
            // A shard cut off before its header was written is started afresh.
            if (name.rfind("shard-", 0) != 0 || entry.path().extension() != ".kdat" ||
                std::filesystem::file_size(entry.path()) < netdata::headerBytes)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            uint8_t head[netdata::headerBytes] = {};
            in.read(reinterpret_cast<char*>(head), sizeof head);
            netdata::FileHeader h;
            const std::string bad = netdata::decodeHeader(head, h);
            if (!bad.empty() || h.seed != o.seed || h.nodes != static_cast<uint32_t>(o.nodes) ||
                h.shards != static_cast<uint32_t>(o.processes) || h.settings != settingsChecksum(o, book) ||
                entry.path().filename().string() !=
                    std::filesystem::path(shardPath(o, static_cast<int>(h.shard))).filename().string()) {
                std::fprintf(stderr,
                             "kestrum_datagen: %s is not a shard of this run (%s): resume it with the same options, "
                             "or write elsewhere\n",
                             entry.path().string().c_str(),
                             !bad.empty() ? bad.c_str() : "another seed, node budget, process count or settings");
                return 2;
            }
        }
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    long long startCount = 0;
    for (int k = 0; k < o.processes; ++k) startCount += shardRecords(o, k);
    std::vector<pid_t> workers;
    for (int k = 0; k < o.processes; ++k) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("kestrum_datagen: fork");
            return 2;
        }
        if (pid == 0) {
            Options w = o;
            w.worker = k;
            std::_Exit(runWorker(w));
        }
        workers.push_back(pid);
    }
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    int failed = 0;
    bool forwarded = false;
    for (size_t running = workers.size(); running > 0;) {
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            --running;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
            continue;
        }
        if (stopRequested && !forwarded) {
            // A Ctrl-C reaches the workers too; a kill of the parent alone is passed on.
            for (pid_t pid : workers) kill(pid, SIGINT);
            forwarded = true;
        }
        usleep(200000);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::seconds(o.progressSeconds) || running == 0) {
            lastReport = now;
            long long count = 0;
            for (int k = 0; k < o.processes; ++k) count += shardRecords(o, k);
            const double seconds = std::chrono::duration<double>(now - start).count();
            const double rate = static_cast<double>(count - startCount) / std::max(seconds, 1e-3);
            const double left = rate > 0 ? static_cast<double>(std::max(0LL, o.positions - count)) / rate : 0;
            std::printf("positions %lld of %lld, %.0f/s, %d:%02d:%02d left\n", count, o.positions, rate,
                        static_cast<int>(left / 3600), static_cast<int>(left / 60) % 60, static_cast<int>(left) % 60);
            std::fflush(stdout);
        }
    }
    long long count = 0;
    for (int k = 0; k < o.processes; ++k) count += shardRecords(o, k);
    if (failed) std::printf("%d of %d workers failed; %lld positions in the shards\n", failed, o.processes, count);
    else
        std::printf("%s: %lld positions in %d shards%s\n", stopRequested ? "stopped" : "done", count, o.processes,
                    stopRequested ? " (run the same command again to resume)" : "");
    return failed ? 1 : 0;
}
