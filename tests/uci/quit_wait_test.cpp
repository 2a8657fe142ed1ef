// "quit" and the end of input behind a command that waits for a search end the
// process at once in both dialects, rather than after the search's whole budget.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

using uci_test::EngineProcess;
using Lines = std::vector<std::string>;

// A day on the clock: a budget of 24 minutes, far past the hang guard.
const std::string longGo = "go wtime 86400000 btime 86400000";

struct QuitCase {
    const char* name;
    const char* argument;  // the dialect
    std::string input;     // sent at once; the engine is then quit or its input closed
    bool endOfInput;
};

TEST(UciQuitBehindAWait, EndsAtOnce) {
    const char* standard = "--standard-uci";
    const QuitCase cases[] = {
        {"position waits", nullptr, "position startpos\n" + longGo + "\nposition startpos\n", false},
        {"ucinewgame waits", nullptr, "position startpos\n" + longGo + "\nucinewgame\n", false},
        {"go waits", nullptr, "position startpos\n" + longGo + "\ngo wtime 1000 btime 1000\n", false},
        {"several commands wait", nullptr, "position startpos\n" + longGo + "\nposition startpos\n" + longGo + "\n",
         false},
        {"position waits, end of input", nullptr, "position startpos\n" + longGo + "\nposition startpos\n", true},
        {"go waits, end of input", nullptr, "position startpos\n" + longGo + "\n" + longGo + "\n", true},
        {"standard: go stops a long search", standard, "position startpos\n" + longGo + "\n" + longGo + "\n", false},
        {"standard: ponder, then position", standard, "position startpos\ngo ponder\nposition startpos\n", false},
        {"standard: infinite, end of input", standard, "position startpos\ngo infinite\nucinewgame\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess run(KESTRUM_BINARY, c.argument);
        ASSERT_TRUE(run.Send(c.input));
        if (c.endOfInput) run.CloseInput();
        else run.SendLine("quit");
        // The hang guard: before the fix the default dialect sat out the 24-minute budget.
        const auto status = run.WaitExit();
        ASSERT_TRUE(status.has_value()) << "the engine did not end";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        run.DrainErrors();
        // The standard dialect ends quietly at the end of input.
        const bool reportsEnd = c.endOfInput && c.argument == nullptr;
        EXPECT_EQ(run.ErrorLog(), reportsEnd ? Lines{"EOF"} : Lines{});
    }
}

}  // namespace
