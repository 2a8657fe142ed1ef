#include "uci/standardCommands.h"

#include "search/output.h"
#include "search/searchThreads.h"
#include "search/search.h"
#include "search/stop.h"
#include "uci/chess960.h"
#include "uci/dialect.h"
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
    applyThreads(engineOptions().threads);
    const GoRequest request = parseGoRequest(tokens, boardUCI);
    for (const std::string& note : request.notes) reportMessage(note);
    const EngineOptions& options = engineOptions();
    PlannedSearch planned = planSearch(request, boardUCI.WhiteToMove, options.multiPV, search::nowMillis(),
                                       standardGamePly(), options.moveOverhead);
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
