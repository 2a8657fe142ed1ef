// kestrum: a UCI chess engine. Without arguments it runs the UCI command loop, in
// standard UCI when started as kestrum-uci.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <filesystem>
#endif
#include <string>
#include <vector>

#include "board/init.h"
#include "board/perft.h"
#include "board/zobrist.h"
#include "platform/platform.h"
#include "search/bench.h"
#include "search/game/search.h"
#include "search/searchThreads.h"
#include "search/transpositionTable.h"
#include "uci/dialect.h"
#include "uci/uci.h"

namespace {

// The standard dialect hashes with fixed keys: with one thread the same commands
// give the same search, node for node, run after run, as analysts and testers
// expect. The default dialect draws its keys anew on every run, as it always has.
constexpr uint64_t standardKeySeed = 0x4B657374'72756D32ULL;

// Before the command loop starts. The loop itself is called from main alone: the web
// build's list of the functions a search suspends through (cmake/asyncify-path.json)
// names main, and a function between them would have to be named there too.
void prepareDialect(uci::Dialect dialect) {
    uci::setDialect(dialect);
    if (dialect == uci::Dialect::Standard) board::generateZobristConstants(standardKeySeed);
    search::prepareTranspositionTable();
}

void printHelp() {
    std::printf("Kestrum " KESTRUM_VERSION
                ", a UCI chess engine.\n"
                "\n"
                "Usage:\n"
                "  kestrum                 run the UCI command loop on standard input and output\n"
                "  kestrum --standard-uci  the same, speaking standard UCI as interfaces expect it\n"
                "  kestrum-uci             the same program under another name: standard UCI with no arguments,\n"
                "                          for interfaces that take a program path alone\n"
                "  kestrum perft DEPTH [FEN]\n"
                "                          count the leaves of the legal move tree (start position by default;\n"
                "                          Chess960 castling fields in Shredder-FEN or X-FEN are read too)\n"
                "  kestrum bench [DEPTH]   search a fixed set of positions; the node count is the search's signature\n"
                "  kestrum bench game [DEPTH [EVALFILE]]\n"
                "                          the same with the game search, which the standard dialect plays with;\n"
                "                          EVALFILE as the option EvalFile takes it\n"
                "  kestrum analyse [OPTIONS] [FILE]\n"
                "                          review every game of a PGN collection with the game search, a game on each\n"
                "                          core, written as annotated PGN ([%%eval] comments, ?! ? ?? and the better\n"
                "                          line) or JSON; also over a Redis queue on many machines (analyse submit,\n"
                "                          analyse worker). Runs tools/analyse/cli.js on Node.js 20 or later;\n"
                "                          kestrum analyse --help lists its options\n"
                "  kestrum --help          show this text\n"
                "  kestrum --version       show the version\n"
                "\n"
                "Options of the standard dialect (setoption name NAME value VALUE):\n"
                "  Ponder                  true or false (default false): offered for interfaces\n"
                "  MultiPV                 1..256 (default 1): root lines reported per depth\n");
    // A build without threads (the WebAssembly one) offers one.
    std::printf("  Threads                 1..%d (default 1): search threads\n",
                platform::canStartThreads() ? search::MaxSearchThreads : 1);
    std::printf(
        "  Hash                    1..1024 MB (default 16): the game search's table, kept from move to move\n"
        "  Clear Hash              a button: empties that table (so does ucinewgame)\n"
        "  Move Overhead           0..5000 ms (default 50): lag taken off the clock\n"
        "  UCI_LimitStrength       true: play at the level of UCI_Elo instead of full strength\n"
        "  UCI_Elo                 800..2400, on the scale of Stockfish's UCI_Elo; 2400 is full strength\n"
        "  UCI_Chess960            true: Chess960 (FEN castling fields in Shredder-FEN or X-FEN, castling\n"
        "                          written as the king taking its own rook, e1h1)\n"
        "  EvalFile                <built-in> (default): the network built into the program, or the\n"
        "                          hand-written evaluation when it has none; <hand-written>: that one;\n"
        "                          else the path of a network file to play with\n"
        "  UCI_ShowWDL             true: info lines carry \"wdl W D L\", the chances of a win, a draw and a\n"
        "                          loss in per mille for the side to move, from a model of score and material\n");
}

// kestrum analyse: the review of a collection is written in JavaScript (it reads
// PGN with the web page's reader) and drives this program's standard dialect.
// Node.js runs its script, found from $KESTRUM_ANALYSE, else beside this program
// in a source tree (build/../tools/analyse) or an installed tree (share/kestrum).
int runAnalyse(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // The web build starts no other program, and std::filesystem would link the
    // whole emulated file system into every page's download.
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "kestrum analyse: the WebAssembly build cannot start Node.js; run the native kestrum\n");
    return 127;
#else
    namespace fs = std::filesystem;
    const std::string self = platform::executablePath(argv[0]);
    std::string script;
    if (const char* given = std::getenv("KESTRUM_ANALYSE")) script = given;
    std::error_code error;
    if (script.empty() && !self.empty()) {
        const fs::path folder = fs::path(self).parent_path();
        for (const fs::path& candidate : {folder / ".." / "tools" / "analyse" / "cli.js",
                                          folder / ".." / "share" / "kestrum" / "analyse" / "cli.js"}) {
            if (fs::exists(candidate, error)) {
                script = fs::weakly_canonical(candidate, error).string();
                break;
            }
        }
    }
    if (script.empty()) {
        std::fprintf(stderr,
                     "kestrum analyse: its script tools/analyse/cli.js was not found beside this program; set "
                     "KESTRUM_ANALYSE to its path\n");
        return 2;
    }
    const char* node = std::getenv("KESTRUM_NODE");
    std::vector<std::string> args{node && *node ? node : "node", script};
    // The engine it starts: kestrum-uci beside this program, or this program in its standard dialect.
    if (!self.empty()) {
        const fs::path uci = fs::path(self).parent_path() / ("kestrum-uci" + fs::path(self).extension().string());
        args.push_back("--default-engine");
        if (fs::exists(uci, error)) {
            args.push_back(uci.string());
        } else {
            args.insert(args.end(), {self, "--default-engine-arg", "--standard-uci"});
        }
    }
    for (int i = 2; i < argc; i++) args.push_back(argv[i]);
    const std::string reason = platform::runInstead(args);
    std::fprintf(stderr,
                 "kestrum analyse: could not run %s (%s): it needs Node.js 20 or later, or KESTRUM_NODE set to it\n",
                 args[0].c_str(), reason.c_str());
    return 127;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    platform::startProcess();
    board::InitBoard();
    if (argc > 1) {
        if (std::strcmp(argv[1], "perft") == 0) return board::RunPerftCommand(argc, argv);
        if (std::strcmp(argv[1], "bench") == 0) {
            if (argc >= 3 && std::strcmp(argv[2], "game") == 0) return search::game::RunBenchCommand(argc, argv);
            search::prepareTranspositionTable();
            return search::RunBenchCommand(argc, argv);
        }
        if (std::strcmp(argv[1], "analyse") == 0) return runAnalyse(argc, argv);
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[1], "--standard-uci") == 0 && argc == 2) {
            prepareDialect(uci::Dialect::Standard);
            uci::StartUCI();
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("Kestrum " KESTRUM_VERSION "\n");
            return 0;
        }
        std::fprintf(stderr, "kestrum: unknown argument '%s' (see kestrum --help)\n", argv[1]);
        return 2;
    }
    prepareDialect(argc > 0 ? uci::dialectForProgramName(argv[0]) : uci::Dialect::Default);
    uci::StartUCI();
    return 0;
}
