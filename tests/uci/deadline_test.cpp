// Deadlines follow a monotonic clock: a step of the wall clock during a search
// neither holds its answer back nor brings it early. The step comes from a shim
// preloaded into the engine over clock_gettime.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine_process.h"

namespace {

using uci_test::EngineProcess;

bool isBestmove(const std::string& line) { return line.rfind("bestmove", 0) == 0; }

// Starts the engine with the wall clock stepping by seconds 300 ms after its start.
class SteppedClock {
public:
    SteppedClock(long seconds, const char* argument) {
        setenv("LD_PRELOAD", KESTRUM_CLOCK_SHIM, 1);
        setenv("KESTRUM_CLOCK_STEP_AFTER_MS", "300", 1);
        setenv("KESTRUM_CLOCK_STEP_SECONDS", std::to_string(seconds).c_str(), 1);
        // The shim is not instrumented: a sanitized engine must accept it ahead of its runtime.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
        engine = std::make_unique<EngineProcess>(KESTRUM_BINARY, argument);
        unsetenv("LD_PRELOAD");
        unsetenv("KESTRUM_CLOCK_STEP_AFTER_MS");
        unsetenv("KESTRUM_CLOCK_STEP_SECONDS");
        unsetenv("ASAN_OPTIONS");
    }
    std::unique_ptr<EngineProcess> engine;
};

struct StepCase {
    const char* name;
    long seconds;
    const char* argument;  // the dialect
    const char* go;        // searches about a second
};

TEST(Deadlines, WallClockStepsDoNotMoveThem) {
    const StepCase cases[] = {
        {"standard, an hour back", -3600, "--standard-uci", "go movetime 1000"},
        {"standard, an hour forward", 3600, "--standard-uci", "go movetime 1000"},
        {"default, an hour back", -3600, nullptr, "go wtime 60000 btime 60000"},
        {"default, an hour forward", 3600, nullptr, "go wtime 60000 btime 60000"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedClock clock(c.seconds, c.argument);
        EngineProcess& engine = *clock.engine;
        const auto sent = std::chrono::steady_clock::now();
        engine.SendLine(std::string("position startpos\n") + c.go);
        // Stepped back, the old deadline lay an hour away: no answer within the timeout.
        const auto lines = engine.ReadUntil(isBestmove);
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(isBestmove(lines.back())) << "no bestmove";
        // Stepped forward, the answer came at the step, 300 ms in. A late answer is no
        // fault here; an early one is.
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        EXPECT_GE(waited.count(), 900);
        engine.SendLine("quit");
        EXPECT_TRUE(engine.WaitExit().has_value());
    }
}

}  // namespace
