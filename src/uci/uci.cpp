#include "uci/uci.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "board/parsers.h"
#include "platform/platform.h"
#include "search/output.h"
#include "search/stop.h"
#include "uci/dialect.h"
#include "uci/go.h"
#include "uci/input.h"
#include "uci/newGame.h"
#include "uci/oneThread.h"
#include "uci/position.h"
#include "uci/standardCommands.h"
#include "uci/standardPosition.h"

namespace uci {

board::Board boardUCI{};

void readyOK() { search::WriteLine("readyok"); }

LineReader::Status LineReader::ReadLine(std::string& line, int& errorNumber) {
    line.clear();
    for (;;) {
        const void* found = std::memchr(buffer_ + start_, '\n', end_ - start_);
        if (found != nullptr) {
            const size_t at = static_cast<const char*>(found) - buffer_;
            line.append(buffer_ + start_, at - start_);
            start_ = at + 1;
            return Status::Line;
        }
        line.append(buffer_ + start_, end_ - start_);
        start_ = end_ = 0;
        const long got = platform::readInput(fd_, buffer_, sizeof buffer_, errorNumber);
        if (got < 0) return Status::Error;
        if (got == 0) {
            if (!keepLastLine_ || line.empty()) return Status::End;
            keepLastLine_ = false;  // the next call reports the end
            return Status::Line;
        }
        end_ = static_cast<size_t>(got);
    }
}

namespace {

void identify() {
    search::WriteLine("id name Kestrum");
    search::WriteLine("id author Orvantel");
    search::WriteLine("uciok");
}

}  // namespace

bool ExecuteLine(std::string_view line) {
    const std::string_view trimmed = board::TrimSpace(line);
    const std::vector<std::string> tokens = board::SplitFields(trimmed);
    // A blank line names no command: it is skipped without a reply.
    if (tokens.empty()) return true;

    if (standardDialect()) return executeStandardCommand(tokens, trimmed);

    const std::string& command = tokens[0];
    if (command == "uci") identify();
    else if (command == "isready") readyOK();
    else if (command == "ucinewgame") newGame();
    else if (command == "position") handlePosition(tokens);
    else if (command == "go") HandleGo(tokens);
    else if (command == "stop") return true;
    else if (command == "quit") return false;
    else search::WriteLine("Unknown command: " + std::string(trimmed));
    return true;
}

namespace {

// "quit" or the end of input. The standard dialect answers a running search first
// and ends quietly at the end of input; the default one reports the end on
// standard error and leaves at once.
[[noreturn]] void endSession(bool endOfInput, std::string_view message) {
    const bool report = endOfInput && !(standardDialect() && message == "EOF");
    if (report) search::WriteErrorLine(message);
    if (standardDialect()) endStandardSession();
    endProcess();
}

}  // namespace

void StartUCI() {
    // Interfaces may send "go" before any "position": the start position stands.
    if (standardDialect()) setStartPosition();
    if (startInputReader(platform::standardInput)) {
        for (;;) {
            const InputLine input = nextInputLine();
            if (input.ended) endSession(true, input.text);
            if (!ExecuteLine(input.text)) endSession(false, "");
        }
    }
    if (!platform::canStartThreads()) {
        // One thread for everything: the search reads the commands at its stop test.
        search::serveCommands = serveCommandsDuringSearch;
        std::string line;
        for (;;) {
            if (!nextQueuedLine(line)) endSession(true, line);
            if (!ExecuteLine(line)) endSession(false, "");
        }
    }
    // No reader thread to be had: read here, and a wait for a search is not cut short.
    LineReader reader(platform::standardInput, standardDialect());
    std::string line;
    for (;;) {
        int errorNumber = 0;
        const LineReader::Status status = reader.ReadLine(line, errorNumber);
        if (status != LineReader::Status::Line)
            endSession(true, status == LineReader::Status::End ? "EOF" : std::strerror(errorNumber));
        if (!ExecuteLine(line)) endSession(false, "");
    }
}

}  // namespace uci
