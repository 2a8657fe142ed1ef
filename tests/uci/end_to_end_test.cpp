// The real binary driven over pipes, as an interface drives it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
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
using uci_test::KnightShuffle;
using uci_test::LegalMoveTexts;
using Lines = std::vector<std::string>;

// The start position as a std::string, because the tests hand it to LegalMoveTexts and build Case
// rows from it.
const std::string startFEN = board::StartFEN;
// Used with regex_match, so the whole line has to fit: "info depth 3 score cp -25 nodes 4100 time
// 12 pv e2e4" passes, while a second word after pv fails. The words lowerbound and upperbound
// stand in the place of cp, directly before the number.
const std::regex infoFormat(R"(info depth \d+ score (cp|lowerbound|upperbound) -?\d+ nodes \d+ time \d+ pv \S+)");
// Two spaces follow the word, so the move text starts at index 10 (8 letters + 2 spaces). The
// substr(10) calls below depend on that.
const std::regex bestmoveFormat(R"(bestmove  \S+)");
// Where a search may run out of time before its first depth completes, the move text may be empty.
const std::regex bestmoveAnyFormat(R"(bestmove  \S*)");

// Clock lines and the budgets they give (a sixtieth of the mover's time).
const std::string go200ms = "go wtime 12000 btime 12000";
// 18000 / 60 gives 300 ms, meant to leave the search running while the lines sent right behind it
// arrive.
const std::string go300ms = "go wtime 18000 btime 18000";
// 600000 / 60 gives 10 s. The tests that use it end the engine in mid-search and expect no
// bestmove at all.
const std::string go10s = "go wtime 600000 btime 600000";

// rfind with position 0 can match only at the start of the line, so this is a prefix test. It also
// accepts a bestmove without a move; the format is left to the regular expressions.
bool isBestmove(const std::string& line) { return line.rfind("bestmove", 0) == 0; }

// An exit status is at most 255, so adding 1000 keeps death by a signal apart from it: signal 11
// gives 1011, which a failed comparison then shows.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status); }

// GoogleTest builds a new fixture object for each test, so no test inherits a position or a
// running search from another. Tests that start their own processes leave this engine idle, and
// TearDown still checks how it ends.
class UciEndToEnd : public ::testing::Test {
protected:
    // Sets up the board code in the test process, once before the suite's first test. The engine
    // is a separate process and shares none of this state.
    static void SetUpTestSuite() { board::InitBoard(); }

    // Every run ends by the end of its input if it has not ended otherwise; then
    // standard error may hold nothing but that "EOF" line (sanitizer reports included).
    void TearDown() override {
        // Harmless after a test that has already closed the input or seen the engine quit: a
        // second CloseInput does nothing, and WaitExit then returns the stored status at once.
        engine.CloseInput();
        const auto status = engine.WaitExit();
        // Must stop here when there is no status, since the next line dereferences it.
        ASSERT_TRUE(status.has_value()) << "the engine did not end at the end of its input";
        EXPECT_EQ(exitCode(*status), 0);
        // Drained only after the exit, when the stream can reach its end; with the engine still
        // running this would wait for the full timeout.
        engine.DrainErrors();
        // One line after the end of input, none after "quit"; both kinds of test pass through
        // here.
        EXPECT_LE(engine.ErrorLog().size(), 1u);
        for (const std::string& line : engine.ErrorLog()) EXPECT_EQ(line, "EOF");
    }

    // The search's lines up to its bestmove: every line before it is an info line.
    std::string awaitBestmove() {
        // ReadUntil also returns when time runs out or the stream ends, so the last line has to be
        // tested again before it counts as the bestmove.
        const Lines lines = engine.ReadUntil(isBestmove);
        if (lines.empty() || !isBestmove(lines.back())) {
            ADD_FAILURE() << "no bestmove; got " << Join(lines);
            return "";
        }
        // Stops before the last element, which is the bestmove itself.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(std::regex_match(lines[i], infoFormat)) << '"' << lines[i] << '"';
        return lines.back();
    }

    // Asserts that bestmove names a legal move of the position.
    static void expectLegal(const std::string& bestmove, const std::set<std::string>& legal) {
        // A failed ASSERT leaves only this helper, not the calling test. It also shields substr
        // below, which throws on a text shorter than 10 characters, such as the empty string
        // awaitBestmove returns on failure.
        ASSERT_TRUE(std::regex_match(bestmove, bestmoveFormat)) << '"' << bestmove << '"';
        // "bestmove  e2e4" gives "e2e4", which is looked up in the expected set.
        EXPECT_TRUE(legal.count(bestmove.substr(10))) << bestmove;
    }

    // Nothing else is pending: a fresh "isready" is answered by the very next line.
    void expectQuiet() {
        // A stray line, even one already buffered, would be read in place of "readyok" and fail
        // the comparison.
        engine.SendLine("isready");
        EXPECT_EQ(engine.ReadLine().value_or("<nothing>"), "readyok");
    }

    // Started when the fixture is built, with no command-line argument.
    EngineProcess engine;
};

struct ExchangeCase {
    const char* name;
    std::string input;  // raw bytes, sent in one write
    Lines output;       // every stdout line the input brings
};

// Each input is followed by "position startpos" (which waits for any search that
// was started by mistake) and an unknown marker command: the lines before the
// marker's echo must be exactly the expected ones.
TEST_F(UciEndToEnd, CommandTable) {
    // One unbroken word, so its echo shows whether a very long line comes through whole, neither
    // cut nor split into two commands.
    const std::string longWord(10000, 'x');
    const std::string fill(4096 - 5, 'y');  // "word", the fill and the line feed make 4096 bytes
    const Lines identification = {"id name Kestrum", "id author Orvantel", "uciok"};
    // All rows run on one engine, in this order. The go rows expect no output, not even a
    // bestmove: none of them gives a numeric wtime or btime, so none may start a search.
    const ExchangeCase cases[] = {
        {"uci", "uci\n", identification},
        {"uci with further words", "uci please now\n", identification},
        {"uci in capitals", "UCI\n", {"Unknown command: UCI"}},
        {"isready", "isready\n", {"readyok"}},
        {"isready among blanks", "  \t isready \t \n", {"readyok"}},
        {"isready among Unicode spaces", "\xe3\x80\x80isready\xc2\xa0\xe2\x80\x83\n", {"readyok"}},
        {"isready with CRLF", "isready\r\n", {"readyok"}},
        {"uci with CRLF", "uci\r\n", identification},
        {"ucinewgame", "ucinewgame\n", {"readyok"}},
        {"position, accepted silently", "position startpos moves e2e4 e7e5\n", {}},
        {"position with CRLF", "position startpos moves e2e4\r\n", {}},
        {"position alone", "position\n", {"Error: Missing parameters for position command"}},
        {"position with a short FEN",
         "position fen 8/8/8/8/8/8/8/8 w - - 0\n",
         {"Error: Invalid FEN string for position command"}},
        {"position with an unknown word", "position somewhere\n", {"Error: Invalid parameters for position command"}},
        {"position with an unknown move",
         "position startpos moves e2e4 e2e5 e7e5\n",
         {std::string(board::MoveNotFoundError) + " e2e5"}},
        {"stop", "stop\n", {}},
        {"stop with further words", "stop now\n", {}},
        {"go alone", "go\n", {}},
        {"go with a depth", "go depth 5\n", {}},
        {"go infinite", "go infinite\n", {}},
        {"go with a move time", "go movetime 1000\n", {}},
        {"go with increments only", "go winc 100 binc 100\n", {}},
        {"go with a key and no value", "go wtime\n", {}},
        {"go with clocks that are no numbers", "go wtime abc btime x\n", {}},
        {"unknown command", "hello\n", {"Unknown command: hello"}},
        {"unknown command keeps inner white space", "foo  bar\tbaz\n", {"Unknown command: foo  bar\tbaz"}},
        {"unknown command is trimmed", " \t foo bar \t\n", {"Unknown command: foo bar"}},
        {"unknown command with CRLF", "foo bar\r\n", {"Unknown command: foo bar"}},
        {"unknown command of 10000 bytes", longWord + "\n", {"Unknown command: " + longWord}},
        {"line of 4096 bytes", "word" + fill + "\n", {"Unknown command: word" + fill}},
        {"empty line", "\n", {}},
        {"blank line", "  \t \n", {}},
        {"bare carriage return", "\r\n", {}},
        {"Unicode space only", "\xe3\x80\x80\n", {}},
        {"several lines in one write",
         "isready\nfoo\n\nuci\n",
         {"readyok", "Unknown command: foo", "id name Kestrum", "id author Orvantel", "uciok"}},
    };
    // Numbers the markers, so the echo awaited for one row cannot be mistaken for that of another.
    int n = 0;
    for (const auto& c : cases) {
        const std::string marker = "end-of-case-" + std::to_string(++n);
        // The "position startpos" also undoes whatever position the row set, so the next row
        // begins from the same state.
        ASSERT_TRUE(engine.Send(c.input + "position startpos\n" + marker + "\n")) << c.name;
        Lines got = engine.ReadUntil([&](const std::string& l) { return l == "Unknown command: " + marker; });
        // A missing marker means the output is out of step with the table, so the whole test stops
        // instead of blaming later rows.
        ASSERT_FALSE(got.empty()) << c.name;
        ASSERT_EQ(got.back(), "Unknown command: " + marker) << c.name;
        // Without the marker only the row's own output is left. A mismatch there does not stop the
        // loop, as the stream is in step again.
        got.pop_back();
        EXPECT_EQ(got, c.output) << c.name;
    }
}

struct EndCase {
    const char* name;
    std::string input;
    Lines output;
};

// Only lines closed by a line feed are carried out: "isready\nuci" brings one "readyok" and
// nothing for the tail. Each row needs a process of its own because the end of input finishes it.
TEST_F(UciEndToEnd, EndOfInput) {
    const EndCase cases[] = {
        {"nothing at all", "", {}},
        {"unterminated isready is not executed", "isready", {}},
        {"unterminated quit is not executed", "quit", {}},
        {"complete lines run, the tail does not", "isready\nuci", {"readyok"}},
        {"ends after a line feed", "isready\n", {"readyok"}},
    };
    for (const auto& c : cases) {
        EngineProcess run;
        // For the empty row Send writes nothing, so the engine meets the end of input first.
        run.Send(c.input);
        run.CloseInput();
        const auto status = run.WaitExit();
        ASSERT_TRUE(status.has_value()) << c.name;
        EXPECT_EQ(exitCode(*status), 0) << c.name;
        EXPECT_EQ(run.RemainingLines(), c.output) << c.name;
        // Output left without a line feed would stay here, unseen by RemainingLines.
        EXPECT_EQ(run.PendingOutput(), "") << c.name;
        run.DrainErrors();
        EXPECT_EQ(run.ErrorLog(), Lines{"EOF"}) << c.name;
    }
}

// The input stays open, so the exit can only come from "quit" itself.
TEST_F(UciEndToEnd, QuitEndsAtOnceWithStatusZero) {
    for (const char* line : {"quit\n", "quit now\n", "  quit\r\n"}) {
        EngineProcess run;
        // The second "isready" stands behind the quit and must stay unanswered: one "readyok" is
        // expected, not two.
        run.Send(std::string("isready\n") + line + "isready\n");
        const auto status = run.WaitExit();
        ASSERT_TRUE(status.has_value()) << line;
        EXPECT_EQ(exitCode(*status), 0) << line;
        EXPECT_EQ(run.RemainingLines(), Lines{"readyok"}) << line;
        run.DrainErrors();
        // No "EOF" line here: the engine left before it met the end of its input.
        EXPECT_EQ(run.ErrorLog(), Lines{}) << line;
    }
}

TEST_F(UciEndToEnd, SearchReportsAndPlaysALegalMove) {
    // The fen and moves fields repeat what the position command says. They must agree with it,
    // since the legal moves are worked out from them and not from the engine's answer.
    struct Case {
        std::string position;
        std::string fen;
        Lines moves;
    };
    // With e1g1 and e8c8 White castles short and Black long, so the move list is tested with moves
    // that shift two pieces.
    const std::string kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::string zeroClock = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0000 1";
    const Case cases[] = {
        {"position startpos", startFEN, {}},
        {"position startpos moves e2e4", startFEN, {"e2e4"}},
        {"position fen " + kiwipete, kiwipete, {}},
        {"position fen " + kiwipete + " moves e1g1 e8c8", kiwipete, {"e1g1", "e8c8"}},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
         startFEN,
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}},
        // Clocks written with leading zeros, as some interfaces pad them.
        {"position fen " + zeroClock, zeroClock, {}},
        {"position fen " + zeroClock + " moves e2e4", zeroClock, {"e2e4"}},
    };
    for (const auto& c : cases) {
        engine.SendLine(c.position);
        engine.SendLine(go200ms);
        expectLegal(awaitBestmove(), LegalMoveTexts(c.fen, c.moves));
    }
    expectQuiet();
}

// White is to move, so wtime counts: a sixtieth of 0 or 1 is less than a millisecond, and a
// negative clock leaves no time at all. A bestmove line must still come.
TEST_F(UciEndToEnd, SmallOrNegativeBudgetsStillAnswer) {
    for (const char* go : {"go wtime 0 btime 600", "go wtime -100 btime 600", "go wtime 1 btime 1",
                           "go wtime 100 winc 5000 btime 100"}) {
        engine.SendLine("position startpos");
        engine.SendLine(go);
        const std::string bestmove = awaitBestmove();
        EXPECT_TRUE(std::regex_match(bestmove, bestmoveAnyFormat)) << go << ": " << bestmove;
        // "bestmove  " alone is exactly 10 characters. Anything longer carries a move, and that
        // move has to be legal even in a search cut short.
        if (bestmove.size() > 10) {
            EXPECT_TRUE(LegalMoveTexts(startFEN).count(bestmove.substr(10))) << bestmove;
        }
    }
    expectQuiet();
}

TEST_F(UciEndToEnd, IsreadyAndUciAreAnsweredDuringASearch) {
    engine.SendLine("position startpos");
    engine.SendLine(go10s);
    engine.SendLine("isready");
    engine.SendLine("uci");
    // Has no reply of its own and must not end the search: the echo of "bogus" behind it still has
    // to come before any bestmove.
    engine.SendLine("stop");
    engine.SendLine("bogus");
    Lines replies;
    // One line for isready, three for uci and one for the unknown command. Info lines may fall
    // between them and are skipped.
    while (replies.size() < 5) {
        const auto line = engine.ReadLine();
        ASSERT_TRUE(line.has_value());
        ASSERT_FALSE(isBestmove(*line)) << "the search ended before the replies";
        if (line->rfind("info ", 0) != 0) replies.push_back(*line);
    }
    EXPECT_EQ(replies, (Lines{"readyok", "id name Kestrum", "id author Orvantel", "uciok", "Unknown command: bogus"}));
    // "quit" cuts the search off: no bestmove, status 0.
    engine.SendLine("quit");
    const auto status = engine.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(exitCode(*status), 0);
    for (const std::string& line : engine.RemainingLines()) EXPECT_FALSE(isBestmove(line)) << line;
}

TEST_F(UciEndToEnd, EndOfInputDuringASearch) {
    engine.SendLine("position startpos");
    engine.SendLine(go10s);
    engine.SendLine("isready");
    // Commands are taken in order, so "readyok" shows that the go line has been read before the
    // input is closed.
    Lines seen = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(seen.back(), "readyok");
    engine.CloseInput();
    const auto status = engine.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(exitCode(*status), 0);
    for (const std::string& line : engine.RemainingLines()) EXPECT_FALSE(isBestmove(line)) << line;
    // Reading the line also puts it in the error log, so TearDown's limit of one line still
    // applies and a second would fail there.
    EXPECT_EQ(engine.ReadErrorLine().value_or("<nothing>"), "EOF");
}

TEST_F(UciEndToEnd, StopChangesNothing) {
    engine.SendLine("position startpos");
    engine.SendLine(go300ms);
    engine.SendLine("stop");
    engine.SendLine("stop");
    expectLegal(awaitBestmove(), LegalMoveTexts(startFEN));
    // Exactly one bestmove: the next new-game reply comes with nothing before it.
    engine.SendLine("ucinewgame");
    EXPECT_EQ(engine.ReadLine().value_or("<nothing>"), "readyok");
}

// Commands that change the position or start a search wait for the running search's bestmove.
TEST_F(UciEndToEnd, PositionAndGoDuringASearchWait) {
    engine.SendLine("position startpos");
    engine.SendLine(go300ms);
    // Sent while the first search should still be running. If it took effect at once, the first
    // answer could belong to the wrong side.
    engine.SendLine("position startpos moves e2e4");
    engine.SendLine(go200ms);
    engine.SendLine("position startpos");  // waits for the second search
    // The position line before it holds back the input until the second search is over, so this
    // "readyok" marks the end of both.
    engine.SendLine("isready");
    const Lines lines = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "readyok");
    Lines bestmoves;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (isBestmove(lines[i])) bestmoves.push_back(lines[i]);
        else EXPECT_TRUE(std::regex_match(lines[i], infoFormat)) << lines[i];
    }
    // Guards the two index accesses below.
    ASSERT_EQ(bestmoves.size(), 2u) << Join(lines);
    // White's first moves and Black's replies to e2e4 have no text in common, so answers in the
    // wrong order or from the wrong position fail.
    expectLegal(bestmoves[0], LegalMoveTexts(startFEN));
    expectLegal(bestmoves[1], LegalMoveTexts(startFEN, {"e2e4"}));
    expectQuiet();
}

TEST_F(UciEndToEnd, GoDuringASearchWaits) {
    engine.SendLine("position startpos moves d2d4");
    engine.SendLine(go300ms);
    // No position line between the two, so both searches start after d2d4 and both answers are
    // held against the same set.
    engine.SendLine(go200ms);
    engine.SendLine("ucinewgame");  // waits for the second search, then answers
    const Lines lines = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "readyok");
    Lines bestmoves;
    for (const std::string& line : lines)
        if (isBestmove(line)) bestmoves.push_back(line);
    ASSERT_EQ(bestmoves.size(), 2u) << Join(lines);
    for (const std::string& b : bestmoves) expectLegal(b, LegalMoveTexts(startFEN, {"d2d4"}));
    expectQuiet();
}

TEST_F(UciEndToEnd, NewGameDuringASearchAnswersAfterBestmove) {
    engine.SendLine("position startpos");
    engine.SendLine(go300ms);
    engine.SendLine("ucinewgame");
    expectLegal(awaitBestmove(), LegalMoveTexts(startFEN));
    EXPECT_EQ(engine.ReadLine().value_or("<nothing>"), "readyok");
    expectQuiet();
}

// The moves before "xyz" are played and b8c6 behind it is dropped. That leaves Black to move; had
// b8c6 been played too, the engine would answer with a White move and fail the check.
TEST_F(UciEndToEnd, UnknownMoveKeepsTheMovesBeforeIt) {
    engine.SendLine("position startpos moves e2e4 e7e5 g1f3 xyz b8c6");
    EXPECT_EQ(engine.ReadLine().value_or("<nothing>"), std::string(board::MoveNotFoundError) + " xyz");
    engine.SendLine(go200ms);
    expectLegal(awaitBestmove(), LegalMoveTexts(startFEN, {"e2e4", "e7e5", "g1f3"}));
    expectQuiet();
}

TEST_F(UciEndToEnd, LongGamesArePlayable) {
    struct Case {
        int shuffles;  // knight plies; every four return to the start
        Lines tail;    // moves after them
    };
    // 1000 plies make a line of about 5000 bytes, more than the reader's buffer.
    const Case cases[] = {{600, {}}, {600, {"e2e4"}}, {1000, {"d2d4", "d7d5"}}};
    // The ply counts must be multiples of four, as 600 and 1000 are. The knights are then home
    // again, so the legal moves follow from the tail alone.
    for (const auto& c : cases) {
        Lines game = KnightShuffle(c.shuffles);
        game.insert(game.end(), c.tail.begin(), c.tail.end());
        engine.SendLine("position startpos moves " + Join(game));
        // An error about any move of the long line would show here, before the search starts.
        expectQuiet();
        engine.SendLine(go200ms);
        expectLegal(awaitBestmove(), LegalMoveTexts(startFEN, c.tail));
    }
    expectQuiet();
}

// Positions that are no chess position still reach the search, and the engine stays up.
TEST_F(UciEndToEnd, UnsoundPositionsDoNotBringItDown) {
    const std::string allQueens = "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ";
    const Lines setups = {
        "ucinewgame",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 8/8/8/4k3/8/8/8/8 w - - 0 1",
        "position fen 8/8/8/4k3/8/8/8/4K3 b - - 0 1 moves e5e4",
        "position fen K6k/8/8/8/8/8/8/8 b KQkq e3 0 1",
        "position fen " + allQueens + " w KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "position fen QQQQQQQQ/QQQQQQQQ/8/3k4/8/8/8/K7 w - - 0 1",
    };
    for (const std::string& setup : setups) {
        engine.SendLine(setup);
        engine.SendLine(go200ms);
        // Not awaitBestmove, since the "readyok" that answers "ucinewgame" comes first and is no
        // info line. Only the last line is checked, and legality is not asked of such positions.
        const Lines lines = engine.ReadUntil(isBestmove);
        ASSERT_FALSE(lines.empty()) << setup;
        EXPECT_TRUE(std::regex_match(lines.back(), bestmoveAnyFormat)) << setup << ": " << lines.back();
        expectQuiet();
    }
}

// With nobody reading its output the engine keeps going and still obeys "quit".
TEST_F(UciEndToEnd, ClosedOutputDoesNotKillIt) {
    engine.CloseOutput();
    // Each reply goes to a pipe without a reader, so the write fails again and again.
    for (int i = 0; i < 100; ++i) engine.SendLine("isready");
    engine.SendLine("position startpos");
    engine.SendLine(go200ms);
    // Waits for the search, so "quit" is reached only after the bestmove too has met the closed
    // pipe.
    engine.SendLine("position startpos");
    engine.SendLine("quit");
    const auto status = engine.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(exitCode(*status), 0);
}

}  // namespace
