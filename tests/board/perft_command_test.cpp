/*
 * Checks the perft command from outside: run starts the built program through a shell, collects
 * its output until the pipe closes and reduces the wait status to an exit code. The tests compare
 * that text and code with exact expectations. Each call is a new process, so no state passes from
 * one case to the next.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
    std::string out;
    int status;
};

// Runs the real binary with the given arguments; standard error is dropped.
Result run(const std::string& args, bool withStderr = false) {
    // The shell splits this string, so a quoted FEN reaches the program as one argument and an
    // unquoted one as six.
    const std::string command = std::string(KESTRUM_BINARY) + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    // -1 lies outside the exit codes 0 to 255, so a failed popen can't pass for a real status.
    Result r{"", -1};
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

}  // namespace

TEST(PerftCommand, PrintsEveryRootMoveAndTheTotal) {
    const Result r = run("perft 3");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 10), "a2a3: 380\n");
    const std::string tail = "\ng1f3: 440\ng1h3: 400\n\nNodes searched: 8902\n";
    // Guards the unsigned subtraction below, which would wrap on output shorter than the tail.
    ASSERT_GT(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // Twenty root moves, one blank line and the total line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 20 + 2);
}

TEST(PerftCommand, FenAsOneArgumentOrAsFields) {
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const Result one = run("perft 2 '" + fen + "'");
    const Result fields = run("perft 2 " + fen);
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("Nodes searched: 2039\n"), std::string::npos);
    EXPECT_EQ(one.out, fields.out);
    // No legal move: nothing per move, a total of zero.
    const Result mate = run("perft 1 'k7/1Q6/1K6/8/8/8/8/8 b - - 0 1'");
    EXPECT_EQ(mate.status, 0);
    EXPECT_EQ(mate.out, "\nNodes searched: 0\n");
}

TEST(PerftCommand, BadArgumentsExitWithStatusTwo) {
    const char* cases[] = {"perft",
                           "perft x",
                           "perft 0",
                           "perft 21",
                           "perft -1",
                           "perft 1.5",
                           "perft 999",
                           "perft 1 'not a fen'",
                           "perft 1 8/8/8/8/8/8/8/8 x - -"};
    for (const char* args : cases) {
        const Result r = run(args, true);
        EXPECT_EQ(r.status, 2) << args;
        // With standard error merged in, one newline means a single line of message and no move
        // list.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
}
