/*
 * Starts the engine with its three standard streams on pipes and exchanges lines with it from a
 * single thread. Bytes arrive through pump, which serves both output pipes whichever one is
 * awaited and keeps them in one buffer per stream; takeLine then cuts whole lines from there.
 * Waiting for the exit pumps as well, so output is kept for later reading. RemainingLines and
 * DrainErrors read to the end of a stream and therefore belong after the exit.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace uci_test {

namespace {

using Clock = std::chrono::steady_clock;

// Close-on-exec leaves the child only the copies made by dup2. If a child inherited the write end
// of an input pipe, its own or another engine's, closing it here would no longer bring the end of
// input.
void makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

// Never negative, because poll takes a negative timeout as no limit.
milliseconds left(Clock::time_point deadline) {
    const auto rest = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return rest.count() > 0 ? rest : milliseconds{0};
}

}  // namespace

EngineProcess::EngineProcess(const char* binary, const char* argument) {
    // Writing to an engine that has quit must fail, not kill the test.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    char* argv[] = {const_cast<char*>(binary), const_cast<char*>(argument), nullptr};
    const int rc = posix_spawn(&pid_, binary, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here too: while this process held a write end, reading would
    // never report the end of the stream.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    out_.fd = out[0];
    err_.fd = err[0];
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start ") + binary);
    }
}

EngineProcess::~EngineProcess() {
    // WaitExit sets pid_ to -1 once the child is reaped, so no signal goes to a number the system
    // may have given away again.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    for (int fd : {input_, out_.fd, err_.fd})
        if (fd >= 0) close(fd);
}

bool EngineProcess::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (input_ < 0) return false;
        // May accept only part of the bytes; the loop sends the rest.
        const ssize_t n = write(input_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void EngineProcess::CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void EngineProcess::CloseOutput() {
    if (out_.fd >= 0) close(out_.fd);
    out_.fd = -1;
    // Makes pump skip the stream and readers return at once.
    out_.ended = true;
}

void EngineProcess::pump(milliseconds timeout) {
    pollfd fds[2];
    Stream* streams[2];
    int count = 0;
    for (Stream* s : {&out_, &err_}) {
        // An ended pipe would make poll return immediately each time.
        if (s->ended) continue;
        fds[count] = {s->fd, POLLIN, 0};
        streams[count++] = s;
    }
    if (count == 0) return;
    if (poll(fds, count, static_cast<int>(timeout.count())) <= 0) return;
    for (int i = 0; i < count; ++i) {
        // A hang-up also sets revents; the read then returns 0 and marks the end.
        if (fds[i].revents == 0) continue;
        char chunk[65536];
        const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) streams[i]->buffer.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) streams[i]->ended = true;
    }
}

std::optional<std::string> EngineProcess::takeLine(Stream& stream) {
    const size_t at = stream.buffer.find('\n');
    if (at == std::string::npos) return std::nullopt;
    std::string line = stream.buffer.substr(0, at);
    stream.buffer.erase(0, at + 1);
    return line;
}

std::optional<std::string> EngineProcess::readLineFrom(Stream& stream, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The buffer comes before the end and deadline checks, so buffered lines are delivered
        // even with a zero timeout.
        if (auto line = takeLine(stream)) {
            if (&stream == &err_) errorLog_.push_back(*line);
            return line;
        }
        if (stream.ended || Clock::now() >= deadline) return std::nullopt;
        pump(left(deadline));
    }
}

std::optional<std::string> EngineProcess::ReadLine(milliseconds timeout) { return readLineFrom(out_, timeout); }

std::optional<std::string> EngineProcess::ReadErrorLine(milliseconds timeout) { return readLineFrom(err_, timeout); }

std::vector<std::string> EngineProcess::ReadUntil(const std::function<bool(const std::string&)>& done,
                                                  milliseconds timeout) {
    // One deadline for all lines together, so a steady flow cannot prolong the wait.
    const auto deadline = Clock::now() + timeout;
    std::vector<std::string> lines;
    while (auto line = ReadLine(left(deadline))) {
        lines.push_back(*line);
        if (done(*line)) break;
    }
    return lines;
}

std::optional<int> EngineProcess::WaitExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pid_ > 0) {
        // Does not block, which leaves time to pump between tries.
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            break;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        // Keep the pipes flowing so a chatty child cannot block on a full pipe.
        pump(milliseconds{5});
    }
    // Kept after reaping, so later calls return it again.
    return status_;
}

std::vector<std::string> EngineProcess::RemainingLines() {
    std::vector<std::string> lines;
    while (auto line = ReadLine()) lines.push_back(*line);
    return lines;
}

void EngineProcess::DrainErrors() {
    while (ReadErrorLine()) {
    }
    // A report cut off without its line feed still counts.
    if (!err_.buffer.empty()) errorLog_.push_back(err_.buffer);
    err_.buffer.clear();
}

}  // namespace uci_test
