/*
 * Runs the engine binary as a separate process and judges its bench command by exit status and
 * standard output alone. runBinary collects both, and the tests compare whole runs: equal depths
 * must search equal node counts, different depths must not, and bad arguments must print nothing.
 */
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "search_fixture.h"

namespace {

struct BinaryRun {
    std::vector<std::string> lines;
    int status;
};

// The command goes through a shell, so a missing binary shows up as a nonzero exit status, not as
// a null pipe. Status -1 means that the pipe could not be opened or the process did not exit
// normally.
BinaryRun runBinary(const std::string& arguments) {
    const std::string command = std::string(KESTRUM_BINARY) + " " + arguments + " 2>/dev/null";
    BinaryRun run{{}, -1};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string line;
    // An int keeps EOF distinct from a byte of value 255.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            run.lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(SearchBench, SameNodeCountOnEveryRun) {
    const BinaryRun first = runBinary("bench 3");
    const BinaryRun second = runBinary("bench 3");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    ASSERT_GE(first.lines.size(), 15u);  // at least twelve positions and the three totals
    EXPECT_EQ(first.lines.size(), second.lines.size());

    // With 15 lines, 0 to 11 are positions and 12 to 14 the totals; the size check above keeps
    // this unsigned subtraction from wrapping.
    const size_t positions = first.lines.size() - 3;
    const std::regex positionLine(R"(Position (\d+)/(\d+): (.+) nodes (\d+))");
    long long sum = 0;
    for (size_t i = 0; i < positions; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(first.lines[i], m, positionLine)) << first.lines[i];
        EXPECT_EQ(std::stoul(m[1]), i + 1);
        EXPECT_EQ(std::stoul(m[2]), positions);
        EXPECT_GT(std::stoll(m[4]), 0) << first.lines[i];
        sum += std::stoll(m[4]);
        EXPECT_EQ(first.lines[i], second.lines[i]);  // per position too
    }
    const auto& tail = first.lines;
    EXPECT_TRUE(std::regex_match(tail[positions], std::regex(R"(Total time \(ms\) : \d+)"))) << tail[positions];
    ASSERT_TRUE(std::regex_match(tail[positions + 1], std::regex(R"(Nodes searched  : \d+)"))) << tail[positions + 1];
    EXPECT_TRUE(std::regex_match(tail[positions + 2], std::regex(R"(Nodes/second    : \d+)"))) << tail[positions + 2];
    EXPECT_EQ(tail[positions + 1], "Nodes searched  : " + std::to_string(sum));
    // Only the node total is compared between runs, since time and speed vary.
    EXPECT_EQ(first.lines[positions + 1], second.lines[positions + 1]);
}

TEST(SearchBench, DepthChangesTheCountAndBadDepthsAreRefused) {
    const BinaryRun two = runBinary("bench 2");
    const BinaryRun three = runBinary("bench 3");
    ASSERT_EQ(two.status, 0);
    ASSERT_EQ(three.status, 0);
    // The second line from the end is the node total.
    EXPECT_NE(two.lines[two.lines.size() - 2], three.lines[three.lines.size() - 2]);
    for (const char* bad : {"bench 0", "bench x", "bench 255", "bench 3 4"}) {
        const BinaryRun run = runBinary(bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_TRUE(run.lines.empty()) << bad;
    }
}
