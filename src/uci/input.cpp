/*
 * Moves input lines from a reader thread to the command loop through a queue guarded by one mutex.
 * The reader pushes each line in order and stops after "quit", the end of input or a read error;
 * that last push also interrupts waits for a search. How the input ended is kept beside the queue,
 * so endForClosedInput can report it while earlier lines are still queued.
 */
#include "uci/input.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "board/parsers.h"
#include "platform/platform.h"
#include "search/output.h"
#include "uci/dialect.h"
#include "uci/uci.h"
#include "uci/worker.h"

namespace uci {

namespace {

std::mutex queueMutex;
std::condition_variable queueFilled;
std::deque<InputLine> queue;     // guarded by queueMutex
bool endedByEndOfInput = false;  // guarded by queueMutex
std::string endMessage;          // guarded by queueMutex

bool isQuit(const std::string& line) {
    const std::vector<std::string> tokens = board::SplitFields(board::TrimSpace(line));
    return !tokens.empty() && tokens[0] == "quit";
}

void push(InputLine item, bool last) {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (item.ended) {
            endedByEndOfInput = true;
            endMessage = item.text;
        }
        // The item is moved from here, so its message has to be copied into endMessage before this
        // point.
        queue.push_back(std::move(item));
    }
    queueFilled.notify_one();
    // Whatever waits for a search must not keep the process alive past this.
    if (last) interruptSearchWaits();
}

void readLines(int fd) {
    LineReader reader(fd, standardDialect());
    std::string line;
    for (;;) {
        int errorNumber = 0;
        const LineReader::Status status = reader.ReadLine(line, errorNumber);
        if (status != LineReader::Status::Line) {
            push({true, status == LineReader::Status::End ? "EOF" : std::strerror(errorNumber)}, true);
            return;
        }
        // Nothing after "quit" is ever executed, so nothing after it is read.
        const bool quit = isQuit(line);
        push({false, line}, quit);
        if (quit) return;
    }
}

}  // namespace

bool startInputReader(int fd) {
    if (!platform::canStartThreads()) return false;
    try {
        // The thread is detached because it may sit in a blocking read with nobody able to join
        // it; the process ends through _Exit, not by waiting for it.
        std::thread(readLines, fd).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

InputLine nextInputLine() {
    std::unique_lock<std::mutex> lock(queueMutex);
    // The predicate covers both a line queued before the wait began and a spurious wake-up, so
    // front() below has an element.
    queueFilled.wait(lock, [] { return !queue.empty(); });
    InputLine item = std::move(queue.front());
    queue.pop_front();
    return item;
}

void endForClosedInput() {
    std::string message;
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        report = endedByEndOfInput;
        message = endMessage;
    }
    // After "quit" report is still false, so the process ends without a message.
    if (report) search::WriteErrorLine(message);
    endProcess();
}

void endProcess() { std::_Exit(0); }

}  // namespace uci
