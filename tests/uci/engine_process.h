// Runs the kestrum binary as a child process over pipes, as an interface would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uci_test {

using std::chrono::milliseconds;

// Generous: sanitizer builds run many times slower. No test asserts on speed.
inline constexpr milliseconds replyTimeout{30000};

class EngineProcess {
public:
    // argument: one command-line argument for the engine, or nullptr for none.
    explicit EngineProcess(const char* binary = KESTRUM_BINARY, const char* argument = nullptr);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writes raw bytes to the engine's standard input; false once it is closed.
    bool Send(std::string_view bytes);
    bool SendLine(std::string_view line) { return Send(std::string(line) + "\n"); }
    void CloseInput();
    // Stops reading the engine's standard output: its further writes fail with EPIPE.
    void CloseOutput();

    // The next whole line of standard output (standard error), without its line
    // feed; none on timeout or when the stream ended.
    std::optional<std::string> ReadLine(milliseconds timeout = replyTimeout);
    std::optional<std::string> ReadErrorLine(milliseconds timeout = replyTimeout);

    // Lines of standard output up to and including the first that satisfies done;
    // the last element fails done when the stream ended or the time ran out.
    std::vector<std::string> ReadUntil(const std::function<bool(const std::string&)>& done,
                                       milliseconds timeout = replyTimeout);

    // Waits for the process to end: its wait status, none on timeout.
    std::optional<int> WaitExit(milliseconds timeout = replyTimeout);

    // After the process ended: the rest of standard output, whole lines, and any
    // bytes after the last line feed.
    std::vector<std::string> RemainingLines();
    const std::string& PendingOutput() const { return out_.buffer; }

    // Every standard error line seen so far, read or not.
    const std::vector<std::string>& ErrorLog() const { return errorLog_; }
    void DrainErrors();

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

private:
    struct Stream {
        int fd = -1;
        std::string buffer;
        bool ended = false;
    };
    // Reads whatever both streams have, waiting at most timeout for the first byte.
    void pump(milliseconds timeout);
    std::optional<std::string> readLineFrom(Stream& stream, milliseconds timeout);
    static std::optional<std::string> takeLine(Stream& stream);

    pid_t pid_ = -1;
    int status_ = 0;
    int input_ = -1;
    Stream out_;
    Stream err_;
    std::vector<std::string> errorLog_;
};

}  // namespace uci_test
