// Hostile input, row by row through one engine process: after every row the engine
// still answers "isready", every search it starts answers a legal move (or 0000
// when there is none), and at the end it exits cleanly with nothing on standard
// error but the "EOF" of its input's end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <set>
#include <string>
#include <vector>

#include "board/init.h"
#include "board/parsers.h"
#include "engine_process.h"
#include "test_support.h"

namespace {

using uci_test::EngineProcess;
using uci_test::Join;
using Lines = std::vector<std::string>;

// One step of abuse and what must come of it. fen and moves name the position the engine is
// expected to search, which need not be the one in the input: a refused position or a move list
// cut short leaves another. They are used only to work out the legal moves, so a row without
// searches leaves them empty.
struct Row {
    const char* name;
    std::string input;  // sent as it stands; each row ends its own lines
    int searches;       // bestmove lines the row must produce
    std::string fen;    // the position the last search of the row is on ("" when none)
    Lines moves;        // played on fen before that search
};

// Looking backwards from index 0 can match only at the start, so a very long line is not scanned.
bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The move of a bestmove line in either dialect (one or two spaces, a ponder move or none).
std::string moveOf(const std::string& bestmove) {
    // Index 8 is just past "bestmove". In "bestmove  e2e4 ponder e7e5" the move begins at 10 and
    // the next space is at 14, so four characters are taken. With no space after the move, the
    // huge count is cut at the end of the line.
    const size_t at = bestmove.find_first_not_of(' ', 8);
    return at == std::string::npos ? "" : bestmove.substr(at, bestmove.find(' ', at) - at);
}

class UciHostileInput : public ::testing::Test {
protected:
    // The legal moves are worked out in the test's own process, which needs the board set up as
    // well.
    static void SetUpTestSuite() { board::InitBoard(); }

    // Sends a row and "isready"; checks the readyok and the row's bestmoves.
    void runRow(EngineProcess& engine, const Row& row) {
        SCOPED_TRACE(row.name);
        // Nothing is added to the input, so a row must end with its own newline, or "isready"
        // would be glued to its last line.
        ASSERT_TRUE(engine.Send(row.input));
        ASSERT_TRUE(engine.SendLine("isready"));
        int bestmoves = 0;
        bool ready = false;
        std::string last;
        // A search may answer before or after "readyok", so both are tracked and reading goes on
        // until the two conditions hold. For a row without searches, "readyok" alone ends it.
        const Lines lines = engine.ReadUntil([&](const std::string& line) {
            if (line == "readyok") ready = true;
            if (startsWith(line, "bestmove")) {
                ++bestmoves;
                last = line;
            }
            return ready && bestmoves >= row.searches;
        });
        ASSERT_TRUE(ready) << "no readyok; got " << lines.size() << " lines";
        // Equality, not a minimum: a bestmove nobody asked for, seen before reading stopped, fails
        // the row.
        ASSERT_EQ(bestmoves, row.searches);
        if (row.searches == 0) return;
        // fen and moves describe only the last search's position, so earlier answers of the row
        // are counted but not compared.
        const std::set<std::string> legal = uci_test::LegalMoveTexts(row.fen, row.moves);
        const std::string move = moveOf(last);
        if (legal.empty()) EXPECT_EQ(move, "0000") << last;
        else EXPECT_TRUE(legal.count(move)) << last << " is not legal in " << row.fen << " " << Join(row.moves);
    }

    // Ends the engine by closing its input, without "quit", which is why an "EOF" line is accepted
    // on standard error. The log is drained after the exit so that late output is checked too.
    static void expectCleanExit(EngineProcess& engine) {
        engine.CloseInput();
        const auto status = engine.WaitExit();
        ASSERT_TRUE(status.has_value());
        // The exit code has a meaning only after a normal exit, so WIFEXITED comes first; death by
        // a signal fails here.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        engine.DrainErrors();
        for (const std::string& line : engine.ErrorLog()) EXPECT_EQ(line, "EOF");
    }
};

// Both clocks are equal, so the line gives the same time whichever side a row has to move: 3000 /
// 60 = 50.
const std::string go = "go wtime 3000 btime 3000\n";  // 50 ms a move
// An array rather than a pointer, so that sizeof knows its length. The first byte is zero: a
// string built without a length would be empty. The rows pass sizeof less one to leave out the
// closing terminator.
const char binaryBytes[] = "\x00\x01\xff\xfe go \x80\x1b[2J\x7f";

TEST_F(UciHostileInput, EveryRowLeavesTheEngineAnswering) {
    const std::string start = board::StartFEN;
    // The rows share one engine, so each starts from the state the earlier ones left. Move lists
    // are kept up to the first move that cannot be played: after "e2e4 e7e5 e1e3 d7d5" the search
    // is on the position after e7e5, and d7d5 is dropped. Here "ucinewgame" with no position after
    // it leaves an empty board, so the answer must be 0000. Clocks that are no numbers all read as
    // 0 and start no search, hence a count of 0.
    const std::vector<Row> rows = {
        {"empty line", "\n", 0, "", {}},
        {"blank lines", "   \t \r\n\v\f\n", 0, "", {}},
        {"a 1 MB line", std::string(1 << 20, 'x') + "\n", 0, "", {}},
        {"a 1 MB move list", "position startpos moves " + std::string(1 << 20, 'e') + "\n", 0, "", {}},
        {"binary bytes", std::string(binaryBytes, sizeof binaryBytes - 1) + "\n", 0, "", {}},
        {"nine kings",
         "position fen KKKKKKKK/8/8/8/8/8/8/k3K3 w - - 0 1\n" + go,
         1,
         "KKKKKKKK/8/8/8/8/8/8/k3K3 w - - 0 1",
         {}},
        // A position without kings is refused: the start position it had still stands.
        {"no kings", "position fen 8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1\n" + go, 1, start, {}},
        {"no pieces at all", "ucinewgame\n" + go, 1, "8/8/8/8/8/8/8/8 w - - 0 1", {}},
        {"pawns on the first rank",
         "position fen 4k3/8/8/8/8/8/8/PPPPKPPP w - - 0 1\n" + go,
         1,
         "4k3/8/8/8/8/8/8/PPPPKPPP w - - 0 1",
         {}},
        {"castling rights without rooks",
         "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1 moves e1g1\n" + go,
         1,
         "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
         {"e1g1"}},
        {"en-passant square on a wrong rank",
         "position fen 4k3/8/8/8/3pP3/8/8/4K3 w - d5 0 1\n" + go,
         1,
         "4k3/8/8/8/3pP3/8/8/4K3 w - d5 0 1",
         {}},
        {"halfmove clock 255",
         "position fen 4k3/8/8/8/8/8/4P3/4K2R w K - 255 1\n" + go,
         1,
         "4k3/8/8/8/8/8/4P3/4K2R w K - 255 1",
         {}},
        {"the 218-move position",
         "position fen R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1\n" + go,
         1,
         "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
         {}},
        {"a crowd of queens",
         "position fen QQQ2QQQ/Q2QQ3/Q5Q1/Q5Q1/Q6Q/Q6Q/Q6Q/KQQQQQQq b - - 0 1\n" + go,
         1,
         "QQQ2QQQ/Q2QQ3/Q5Q1/Q5Q1/Q6Q/Q6Q/Q6Q/KQQQQQQq b - - 0 1",
         {}},
        {"an illegal move in the list",
         "position startpos moves e2e4 e7e5 e1e3 d7d5\n" + go,
         1,
         start,
         {"e2e4", "e7e5"}},
        {"malformed moves",
         "position startpos moves e2e4 e7 e9e10 \xc3\xa9"
         "e2\n" +
             go,
         1,
         start,
         {"e2e4"}},
        {"a missing promotion letter",
         "position fen 7k/4P3/8/8/8/8/8/K7 w - - 0 1 moves e7e8\n" + go,
         1,
         "7k/4P3/8/8/8/8/8/K7 w - - 0 1",
         {}},
        {"negative clocks", "position startpos\ngo wtime -5000 btime -5000 winc -100\n", 1, start, {}},
        {"clocks that overflow", "position startpos\ngo wtime 99999999999999999999 btime 1\n", 1, start, {}},
        {"clocks that are no numbers", "position startpos\ngo wtime abc btime 1e3 winc 0x10\n", 0, "", {}},
        {"a tiny clock with a huge increment",
         "position startpos\ngo wtime 1 btime 1 winc 100000000 binc 100000000\n",
         1,
         start,
         {}},
        {"position and go repeated during a search",
         "position startpos\n" + go + "position startpos moves e2e4\n" + go + "go wtime 3000 btime 3000\n",
         3,
         start,
         {"e2e4"}},
        {"ucinewgame during a search",
         "position startpos\n" + go + "ucinewgame\nposition startpos moves d2d4\n" + go,
         2,
         start,
         {"d2d4"}},
        {"stop during a search", "position startpos\n" + go + "stop\nstop\n", 1, start, {}},
    };
    EngineProcess engine;
    for (const Row& row : rows) {
        runRow(engine, row);
        // A failed ASSERT leaves only runRow, not this test. Without this check the remaining rows
        // would run against an engine that may be dead or out of step.
        if (HasFatalFailure()) return;
    }
    expectCleanExit(engine);
}

// The standard dialect takes every limit of "go" and stops searches on request: the
// same abuse and more, through one process.
TEST_F(UciHostileInput, StandardDialectRows) {
    const std::string start = board::StartFEN;
    const std::string crowd = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
    // Order matters, as position and options carry over. "a huge depth" relies on the start
    // position set one row earlier, and the overflowing MultiPV row is checked after e2e4 because
    // the row before it left that position. MultiPV 256 stays in force until the "ponderhit twice"
    // row sets it back to 1. Unlike the other dialect, a new game here means the start position,
    // and a "go" with unreadable clocks does start a search, which "stop" then ends.
    const std::vector<Row> rows = {
        {"a 1 MB line", std::string(1 << 20, 'x') + "\n", 0, "", {}},
        {"binary bytes", std::string(binaryBytes, sizeof binaryBytes - 1) + "\n", 0, "", {}},
        {"a 1 MB setoption", "setoption name " + std::string(1 << 20, 'n') + " value 1\n", 0, "", {}},
        // A position without kings is refused: the start position it had still stands.
        {"no kings", "position fen 8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1\n" + go, 1, start, {}},
        {"a depth that overflows", "position startpos\ngo depth 99999999999999999999 movetime 50\n", 1, start, {}},
        {"a huge depth", "go depth 2147483648 nodes 3000\n", 1, start, {}},
        {"negative nodes and move time", "go nodes -1 movetime -100\n", 1, start, {}},
        {"movestogo zero and negative",
         "go wtime 3000 btime 3000 movestogo 0\ngo wtime 3000 btime 3000 movestogo -4\n",
         2,
         start,
         {}},
        {"search moves that are none", "go searchmoves zzzz e2e4 depth 2\n", 1, start, {}},
        {"search moves of the other side", "go searchmoves e7e5 depth 2\n", 1, start, {}},
        {"search moves, some illegal",
         "position startpos moves e2e4\ngo searchmoves e7e5 e2e4 depth 2\n",
         1,
         start,
         {"e2e4"}},
        {"MultiPV that overflows", "setoption name MultiPV value 99999999999999999999999\n" + go, 1, start, {"e2e4"}},
        {"every line of the 218-move position",
         "setoption name MultiPV value 256\nposition fen " + crowd + "\ngo depth 2\n",
         1,
         crowd,
         {}},
        {"MultiPV with search moves", "position startpos\ngo searchmoves e2e4 d2d4 depth 3\n", 1, start, {}},
        {"ponderhit twice", "setoption name MultiPV value 1\ngo ponder depth 1\nponderhit\nponderhit\n", 1, start, {}},
        {"ponderhit and stop with no search", "ponderhit\nstop\nstop\n", 0, "", {}},
        {"go infinite twice", "go infinite\ngo infinite\nstop\n", 2, start, {}},
        {"clocks that are no numbers, then stop", "go wtime abc btime 1e3 winc 0x10\nstop\n", 1, start, {}},
        {"a new game is the start position", "go ponder\nucinewgame\ngo depth 3\n", 2, start, {}},
        {"a mated root, infinite",
         "position fen 4k3/8/8/8/8/8/5PPP/3r2K1 w - - 0 1\ngo infinite\nstop\n",
         1,
         "4k3/8/8/8/8/8/5PPP/3r2K1 w - - 0 1",
         {}},
    };
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    for (const Row& row : rows) {
        runRow(engine, row);
        if (HasFatalFailure()) return;
    }
    expectCleanExit(engine);
}

TEST_F(UciHostileInput, QuitInTheMiddleOfALongSearch) {
    // A clock this large would let the search run for ages: "quit" still ends it at once.
    EngineProcess engine;
    // "isready" follows "go" in the same input, so its answer shows that the engine has taken the
    // "go" and still reads commands. The budget is the clock / 60, about 1.5e17 ms, so the search
    // cannot run out of time first.
    ASSERT_TRUE(engine.Send("position startpos\ngo wtime 9223372036854775807 btime 9223372036854775807\nisready\n"));
    const Lines lines = engine.ReadUntil([](const std::string& line) { return line == "readyok"; });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "readyok");
    ASSERT_TRUE(engine.SendLine("quit"));
    const auto status = engine.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // Quitting drops the search: unlike "stop", it must not bring out an answer.
    for (const std::string& line : engine.RemainingLines()) EXPECT_FALSE(startsWith(line, "bestmove")) << line;
    engine.DrainErrors();
    // Stricter than expectCleanExit: the engine left on "quit" and its input was not closed first,
    // so not even "EOF" is expected.
    EXPECT_TRUE(engine.ErrorLog().empty());
}

}  // namespace
