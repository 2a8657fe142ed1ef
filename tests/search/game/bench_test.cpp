// Both searches' signatures through the real binary: the engine's own bench never
// changes; the game search's changes only with a commit that gives its new value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct EngineRun {
    std::vector<std::string> lines;
    int status = -1;
};

EngineRun runEngine(const std::string& arguments) {
    EngineRun run;
    FILE* pipe = ::popen((std::string(KESTRUM_BINARY) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return run;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        run.lines.push_back(line);
        line.clear();
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string nodesLine(const EngineRun& run) {
    for (const std::string& line : run.lines)
        if (line.rfind("Nodes searched  : ", 0) == 0) return line.substr(18);
    return "";
}

// The game search's signature, as the last commit that changed that search gives it.
constexpr const char* gameBenchSignature = "2413306";

TEST(SearchSignatures, BenchOfBothSearches) {
    const EngineRun engine = runEngine("bench");
    ASSERT_EQ(engine.status, 0);
    EXPECT_EQ(nodesLine(engine), "28211512");

    const EngineRun first = runEngine("bench game");
    const EngineRun second = runEngine("bench game");
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(nodesLine(first), gameBenchSignature);
    EXPECT_EQ(nodesLine(first), nodesLine(second));
    ASSERT_GE(first.lines.size(), 4u);
    // Per position too, not only in total.
    for (size_t i = 0; i + 3 < first.lines.size(); ++i) EXPECT_EQ(first.lines[i], second.lines[i]);
}

TEST(SearchSignatures, GameBenchDepthAndBadArguments) {
    const EngineRun shallow = runEngine("bench game 4");
    ASSERT_EQ(shallow.status, 0);
    EXPECT_NE(nodesLine(shallow), "");
    EXPECT_NE(nodesLine(shallow), gameBenchSignature);
    for (const char* bad : {"bench game 0", "bench game x", "bench game 500", "bench game 3 4"}) {
        const EngineRun run = runEngine(bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_TRUE(run.lines.empty()) << bad;
    }
}

}  // namespace
