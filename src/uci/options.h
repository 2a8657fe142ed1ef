// The standard dialect's options: what "uci" offers and "setoption" changes.
#pragma once

#include <string>
#include <vector>

#include "search/game/table.h"
#include "uci/strength.h"
#include "uci/timeManager.h"

namespace uci {

struct EngineOptions {
    bool ponder = false;                         // offered for interfaces; pondering itself follows "go ponder"
    int multiPV = 1;                             // root lines per depth, 1..256
    int64_t moveOverhead = defaultMoveOverhead;  // ms of lag taken off the clock
    int threads = 1;             // search threads, 1..search::MaxSearchThreads; applied at the next "go"
    bool limitStrength = false;  // play at uciElo instead of full strength
    int uciElo = fullStrengthElo;
    bool chess960 = false;                     // Chess960 FENs and king-takes-rook castling
    int hashMB = search::game::defaultHashMB;  // the game search's table; applied at the next "go"
    bool clearHash = false;
    bool showWdl = false;  // UCI_ShowWDL  // "Clear Hash" pressed: the table is emptied at the next "go"
};

// Read and written on the command loop's thread only.
const EngineOptions& engineOptions();

// One "option name ..." line per option offered, in the order "uci" lists them.
std::vector<std::string> optionLines();

// tokens: the whole line, "setoption" at index 0: "name <words> value <words>".
// The name is matched without regard to case. Bad values and options not offered
// change nothing and are reported as "info string" lines.
void setOption(const std::vector<std::string>& tokens);

// Back to the defaults (for tests: the process starts with them).
void resetOptions();

// "Clear Hash" has been carried out.
void acknowledgeClearHash();

}  // namespace uci
