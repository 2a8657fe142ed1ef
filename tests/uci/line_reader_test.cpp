// The command loop's line reader, fed through a pipe in chunks of various sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "uci/uci.h"

namespace {

// Feeds known bytes through a pipe to the line reader and checks both the lines it returns and the
// status that ends the reading. A writer thread sends the input in chunks while the test thread
// reads, so one input is tried with several splits between writes. A second test reads from an
// invalid descriptor to reach the error status.
struct ReadResult {
    std::vector<std::string> lines;
    uci::LineReader::Status last;
};

// Writes input into a pipe chunk bytes at a time and reads it back line by line.
ReadResult readAll(const std::string& input, size_t chunk) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Writing on its own thread lets the reader drain the pipe meanwhile, so the test does not
    // depend on the pipe holding the whole input.
    std::thread writer([&] {
        for (size_t at = 0; at < input.size(); at += chunk) {
            const size_t n = std::min(chunk, input.size() - at);
            EXPECT_EQ(write(fds[1], input.data() + at, n), static_cast<ssize_t>(n));
        }
        // Closing the write end is what gives the reader its end of input; without it the last
        // ReadLine would block.
        close(fds[1]);
    });
    uci::LineReader reader(fds[0]);
    ReadResult result;
    std::string line;
    int error = 0;
    while ((result.last = reader.ReadLine(line, error)) == uci::LineReader::Status::Line) result.lines.push_back(line);
    // The read end stays open until the writer is done, since writing to a pipe without a reader
    // raises SIGPIPE.
    writer.join();
    close(fds[0]);
    return result;
}

struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
};

TEST(UciLineReader, Table) {
    const std::string longLine(10000, 'x');
    const std::string at4095(4095, 'a'), at4096(4096, 'b'), at4097(4097, 'c');
    // The lengths 4095, 4096 and 4097 move the newline across the 4096-byte mark, and the repeated
    // line shows that nothing is lost or carried over afterwards. The nul case passes explicit
    // lengths because a string built from a bare literal would stop at the nul.
    const ReaderCase cases[] = {
        {"nothing", "", {}},
        {"one line", "isready\n", {"isready"}},
        {"two lines", "uci\nisready\n", {"uci", "isready"}},
        {"unterminated last line is dropped", "uci\nisready", {"uci"}},
        {"only an unterminated line", "isready", {}},
        {"carriage return is kept for the trimmer", "isready\r\n", {"isready\r"}},
        {"empty lines", "\n\nuci\n", {"", "", "uci"}},
        {"a line longer than the buffer", longLine + "\nuci\n", {longLine, "uci"}},
        {"a line one short of the buffer", at4095 + "\n" + at4095 + "\n", {at4095, at4095}},
        {"a line filling the buffer", at4096 + "\n" + at4096 + "\n", {at4096, at4096}},
        {"a line one over the buffer", at4097 + "\n" + at4097 + "\n", {at4097, at4097}},
        {"a nul byte inside", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"long unterminated tail dropped", "uci\n" + longLine, {"uci"}},
    };
    for (const auto& c : cases) {
        // Chunks of 1 and 7 split lines across writes, while 100000 exceeds the longest input and
        // sends it whole.
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, size_t{100000}}) {
            const ReadResult result = readAll(c.input, chunk);
            EXPECT_EQ(result.lines, c.lines) << c.name << ", chunks of " << chunk;
            EXPECT_EQ(result.last, uci::LineReader::Status::End) << c.name;
        }
    }
}

TEST(UciLineReader, ReadFailureIsAnError) {
    uci::LineReader reader(-1);
    std::string line = "stale";
    int error = 0;
    EXPECT_EQ(reader.ReadLine(line, error), uci::LineReader::Status::Error);
    EXPECT_EQ(error, EBADF);
}

}  // namespace
