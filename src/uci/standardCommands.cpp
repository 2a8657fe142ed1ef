#include "uci/standardCommands.h"

#include <algorithm>

#include "evaluation/network/current.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/output.h"
#include "search/searchThreads.h"
#include "search/search.h"
#include "search/stop.h"
#include "uci/analysis.h"
#include "uci/chess960.h"
#include "uci/dialect.h"
#include "uci/gameHistory.h"
#include "uci/input.h"
#include "uci/options.h"
#include "uci/position.h"
#include "uci/standardGo.h"
#include "uci/standardPosition.h"
#include "uci/uci.h"
#include "uci/worker.h"

namespace uci {

namespace {

using Tokens = const std::vector<std::string>&;

bool identifyWithOptions(Tokens, std::string_view) {
    search::WriteLine("id name Kestrum " KESTRUM_VERSION);
    search::WriteLine("id author Orvantel");
    for (const std::string& line : optionLines()) search::WriteLine(line);
    search::WriteLine("uciok");
    return true;
}

// Threads takes effect here, where no search runs: a "setoption" may come during one.
void applyThreads(int wanted) {
    static int applied = 1;
    if (wanted == applied) return;
    applied = wanted;
    const int running = search::setSearchThreads(wanted);
    if (running < wanted)
        reportMessage("Threads: only " + std::to_string(running) + " of " + std::to_string(wanted) +
                      " threads could be started");
}

// The table's size and "Clear Hash" take effect between searches: at "setoption"
// and "isready" when none runs, so that the table is in memory, touched, before
// "readyok" (interfaces set Hash first and then count the first move's time), and
// at the latest at "go".
void applyHash() {
    if (engineOptions().hashMB != search::game::hashSizeMB()) search::game::setHashSize(engineOptions().hashMB);
    else if (engineOptions().clearHash) search::game::clearTable();
    acknowledgeClearHash();
    // The table's static scores are the last evaluation's.
    if (evaluation::network::commit()) search::game::clearTable();
}

void applyHashBetweenSearches() {
    if (!searchRunning()) applyHash();
}

void writeLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) search::WriteLine(line);
}

bool go(Tokens tokens, std::string_view) {
    stopSearch();
    // The move's time runs from here: starting new threads is part of it.
    const int64_t now = search::nowMillis();
    applyThreads(engineOptions().threads);
    applyHash();
    const GoRequest request = parseGoRequest(tokens, boardUCI);
    for (const std::string& note : request.notes) reportMessage(note);
    if (request.perft) {
        // On a copy whose unmake stack is its own, as the searches do.
        board::Board b = boardUCI;
        b.unMakeInfoIndex = 0;
        writeLines(perftLines(b, *request.perft, engineOptions().chess960));
        return true;
    }
    // A line that names nothing to end the search once its mistakes are passed over
    // is answered with them alone: a search until a "stop" the user never meant.
    if (request.passedOver && !request.limited() && !request.infinite && !request.ponder) {
        reportMessage("go: nothing searched; 'go infinite' searches until 'stop'");
        return true;
    }
    const EngineOptions& options = engineOptions();
    const RootDraws draws = findRootDraws(boardUCI, standardGameKeys());
    PlannedSearch planned =
        planSearch(request, boardUCI.WhiteToMove, options.multiPV, now, standardGamePly(), options.moveOverhead);
    planned.draws = draws;
    planned.showWdl = options.showWdl;
    // Many threads take a while to wind down: the search stops sooner by as much as
    // the last one went over, but keeps at least half of its time.
    if (const int64_t lag = stopLagMs(); lag > 0 && planned.limits.stopTime >= 0) {
        const int64_t budget = planned.limits.stopTime - planned.startedAt;
        planned.limits.stopTime -= std::min(lag, budget / 2);
    }
    planned.forced = planned.clockManaged && rootMoveCount(boardUCI, request.searchMoves) == 1;
    if (options.limitStrength) limitStrength(planned, strengthLevel(options.uciElo));
    setMoveNotation(boardUCI, options.chess960);
    const std::vector<uint64_t>& keys = standardGameKeys();
    search::game::setGameKeys(keys.data(), static_cast<int>(keys.size()));
    startStandardSearch(planned);
    return true;
}

bool newStandardGame(Tokens, std::string_view) {
    stopSearch();
    setStartPosition();
    // A new game owes nothing to the last one: killers go too.
    search::clearSearchTables();
    search::game::newGame();
    return true;
}

// The commands by name, called through pointers: each stays a function of its own
// in the WebAssembly build, whose optimiser folds a function with one caller into
// it. A browser compiles a function whole at its first call, and "uci" would
// otherwise wait for the compilation of every command (10 ms and more in Chromium).
struct Command {
    std::string_view name;
    bool (*run)(Tokens tokens, std::string_view trimmed);
};

const Command commands[] = {
    {"uci", identifyWithOptions},
    {"isready",
     [](Tokens, std::string_view) {
         applyHashBetweenSearches();
         readyOK();
         return true;
     }},
    {"ucinewgame", newStandardGame},
    {"position",
     [](Tokens tokens, std::string_view) {
         stopSearch();
         handleStandardPosition(tokens);
         return true;
     }},
    {"go", go},
    {"stop",
     [](Tokens, std::string_view) {
         stopSearch();
         return true;
     }},
    {"ponderhit",
     [](Tokens, std::string_view) {
         ponderHit();
         return true;
     }},
    {"setoption",
     [](Tokens tokens, std::string_view) {
         setOption(tokens);
         applyHashBetweenSearches();
         return true;
     }},
    {"debug", [](Tokens, std::string_view) { return true; }},
    {"d",
     [](Tokens, std::string_view) {
         writeLines(boardLines(boardUCI, standardGamePly(), engineOptions().chess960));
         return true;
     }},
    {"eval",
     [](Tokens, std::string_view) {
         writeLines(evalLines(boardUCI));
         return true;
     }},
    {"register", [](Tokens, std::string_view) { return true; }},
    {"quit", [](Tokens, std::string_view) { return false; }},
};

}  // namespace

void endStandardSession() {
    stopSearch();
    endProcess();
}

bool executeStandardCommand(const std::vector<std::string>& tokens, std::string_view trimmed) {
    for (const Command& command : commands)
        if (tokens[0] == command.name) return command.run(tokens, trimmed);
    reportMessage("Unknown command: " + std::string(trimmed));
    return true;
}

}  // namespace uci
