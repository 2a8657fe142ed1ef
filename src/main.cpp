// kestrum: a UCI chess engine. Without arguments it runs the UCI command loop, in
// standard UCI when started as kestrum-uci.
#include <cstdio>
#include <cstring>

#include "board/init.h"
#include "board/perft.h"
#include "platform/platform.h"
#include "search/bench.h"
#include "search/game/search.h"
#include "search/transpositionTable.h"
#include "uci/dialect.h"
#include "uci/uci.h"

namespace {

void printHelp() {
    std::printf(
        "Kestrum " KESTRUM_VERSION ", a UCI chess engine.\n"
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
        "  kestrum --help          show this text\n"
        "  kestrum --version       show the version\n"
        "\n"
        "Options of the standard dialect (setoption name NAME value VALUE):\n"
        "  Ponder                  true or false (default false): offered for interfaces\n"
        "  MultiPV                 1..256 (default 1): root lines reported per depth\n"
        "  Threads                 1..256 (default 1): search threads\n"
        "  Hash                    1..1024 MB (default 16): the game search's table, kept from move to move\n"
        "  Clear Hash              a button: empties that table (so does ucinewgame)\n"
        "  Move Overhead           0..5000 ms (default 50): lag taken off the clock\n"
        "  UCI_LimitStrength       true: play at the level of UCI_Elo instead of full strength\n"
        "  UCI_Elo                 800..2300, on the scale of Stockfish's UCI_Elo; 2300 is full strength\n"
        "  UCI_Chess960            true: Chess960 (FEN castling fields in Shredder-FEN or X-FEN, castling\n"
        "                          written as the king taking its own rook, e1h1)\n"
        "  EvalFile                <built-in> (default): the network built into the program, or the\n"
        "                          hand-written evaluation when it has none; <hand-written>: that one;\n"
        "                          else the path of a network file to play with\n"
        "  UCI_ShowWDL             true: info lines carry \"wdl W D L\", the chances of a win, a draw and a\n"
        "                          loss in per mille for the side to move, from a model of score and material\n");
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
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[1], "--standard-uci") == 0 && argc == 2) {
            uci::setDialect(uci::Dialect::Standard);
            search::prepareTranspositionTable();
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
    if (argc > 0) uci::setDialect(uci::dialectForProgramName(argv[0]));
    search::prepareTranspositionTable();
    uci::StartUCI();
    return 0;
}
