#include "uci/oneThread.h"

#include <cstring>
#include <deque>
#include <vector>

#include "board/parsers.h"
#include "platform/platform.h"
#include "search/output.h"
#include "search/stop.h"
#include "uci/dialect.h"
#include "uci/input.h"
#include "uci/uci.h"
#include "uci/worker.h"

namespace uci {

namespace {

// How often a search gives the host its turn: the delay of a "stop", and roughly
// the share of time the turns take, stay small.
constexpr int64_t hostTurnMillis = 5;

std::deque<std::string> queued;
std::string unfinishedLine;
bool inputOver = false;
std::string inputEndMessage;
// A queued command waits for the search to end; nothing behind it is served before.
bool holdingQueue = false;
int64_t nextHostTurn = 0;

void takeBytes(const char* data, long count) {
    for (long i = 0; i < count; ++i) {
        if (data[i] == '\n') {
            queued.push_back(std::move(unfinishedLine));
            unfinishedLine.clear();
        } else {
            unfinishedLine += data[i];
        }
    }
}

void endInput(std::string message) {
    inputOver = true;
    inputEndMessage = std::move(message);
    // The standard dialect takes a last line without its line feed, as interfaces
    // that close their end after "quit" may send it.
    if (standardDialect() && !unfinishedLine.empty()) queued.push_back(std::move(unfinishedLine));
    unfinishedLine.clear();
}

void readMore(bool wait) {
    if (inputOver) return;
    char buffer[4096];
    if (wait) {
        int errorNumber = 0;
        const long got = platform::readInput(platform::standardInput, buffer, sizeof buffer, errorNumber);
        if (got > 0) takeBytes(buffer, got);
        else endInput(got == 0 ? "EOF" : std::strerror(errorNumber));
    } else {
        const long got = platform::readWaitingInput(platform::standardInput, buffer, sizeof buffer);
        if (got > 0) takeBytes(buffer, got);
        else if (got < 0) endInput("EOF");
    }
}

bool needsSearchOver(const std::string& command) {
    return command == "go" || command == "position" || command == "ucinewgame" || command == "quit";
}

void serveQueued() {
    while (!holdingQueue && !queued.empty()) {
        const std::vector<std::string> tokens = board::SplitFields(board::TrimSpace(queued.front()));
        if (!tokens.empty() && needsSearchOver(tokens[0])) {
            // The default dialect leaves at once on "quit", search or not.
            if (!standardDialect() && tokens[0] == "quit") endProcess();
            holdingQueue = true;
            if (standardDialect()) stopSearch();
            return;
        }
        const std::string line = std::move(queued.front());
        queued.pop_front();
        ExecuteLine(line);
    }
    if (!holdingQueue && inputOver) {
        if (!standardDialect()) {
            search::WriteErrorLine(inputEndMessage);
            endProcess();
        }
        // The standard dialect answers the search, then the loop sees the end.
        holdingQueue = true;
        stopSearch();
    }
}

}  // namespace

bool nextQueuedLine(std::string& line) {
    while (queued.empty() && !inputOver) readMore(true);
    if (queued.empty()) {
        line = inputEndMessage;
        return false;
    }
    line = std::move(queued.front());
    queued.pop_front();
    return true;
}

void serveCommandsDuringSearch() {
    const int64_t now = search::nowMillis();
    if (now < nextHostTurn) return;
    nextHostTurn = now + hostTurnMillis;
    readMore(false);
    serveQueued();
}

void serveCommandsWhileHeld() {
    if (queued.empty()) readMore(true);
    serveQueued();
}

void endServingDuringSearch() { holdingQueue = false; }

}  // namespace uci
