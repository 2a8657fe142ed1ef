#include "uci/standardCommands.h"

#include <algorithm>

#include "search/output.h"
#include "search/searchThreads.h"
#include "search/search.h"
#include "search/stop.h"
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

void identifyWithOptions() {
    search::WriteLine("id name Kestrum");
    search::WriteLine("id author Orvantel");
    for (const std::string& line : optionLines()) search::WriteLine(line);
    search::WriteLine("uciok");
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

void go(const std::vector<std::string>& tokens) {
    stopSearch();
    // The move's time runs from here: starting new threads is part of it.
    const int64_t now = search::nowMillis();
    applyThreads(engineOptions().threads);
    const GoRequest request = parseGoRequest(tokens, boardUCI);
    for (const std::string& note : request.notes) reportMessage(note);
    const EngineOptions& options = engineOptions();
    const RootDraws draws = findRootDraws(boardUCI, standardGameKeys());
    PlannedSearch planned =
        planSearch(request, boardUCI.WhiteToMove, options.multiPV, now, standardGamePly(), options.moveOverhead);
    planned.draws = draws;
    // Many threads take a while to wind down: the search stops sooner by as much as
    // the last one went over, but keeps at least half of its time.
    if (const int64_t lag = stopLagMs(); lag > 0 && planned.limits.stopTime >= 0) {
        const int64_t budget = planned.limits.stopTime - planned.startedAt;
        planned.limits.stopTime -= std::min(lag, budget / 2);
    }
    planned.forced = planned.clockManaged && rootMoveCount(boardUCI, request.searchMoves) == 1;
    if (options.limitStrength) limitStrength(planned, strengthLevel(options.uciElo));
    setMoveNotation(boardUCI, options.chess960);
    startStandardSearch(planned);
}

void newStandardGame() {
    stopSearch();
    setStartPosition();
    // A new game owes nothing to the last one: killers go too.
    search::clearSearchTables();
}

}  // namespace

void endStandardSession() {
    stopSearch();
    endProcess();
}

bool executeStandardCommand(const std::vector<std::string>& tokens, std::string_view trimmed) {
    const std::string& command = tokens[0];
    if (command == "uci") identifyWithOptions();
    else if (command == "isready") readyOK();
    else if (command == "ucinewgame") newStandardGame();
    else if (command == "position") {
        stopSearch();
        handleStandardPosition(tokens);
    } else if (command == "go") go(tokens);
    else if (command == "stop") stopSearch();
    else if (command == "ponderhit") ponderHit();
    else if (command == "setoption") setOption(tokens);
    else if (command == "debug" || command == "register") return true;
    else if (command == "quit") return false;
    else reportMessage("Unknown command: " + std::string(trimmed));
    return true;
}

}  // namespace uci
