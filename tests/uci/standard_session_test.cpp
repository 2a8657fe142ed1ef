// Whole scripted sessions of the standard dialect, as a script or an interface sends
// them: every bestmove comes from a completed depth, bad lines are answered and
// change nothing, and the end of the session still answers a running search.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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
using uci_test::LegalMoveTexts;
using Lines = std::vector<std::string>;

const std::string start = board::StartFEN;
// One ply wins the queen with f3h4; a2a3 is the first move generated.
const std::string hangingQueen = "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
const std::string whiteMatesIn2 = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
const std::string pinnedBishop = "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1";

bool isBestmove(const std::string& line) { return line.rfind("bestmove", 0) == 0; }
bool isNote(const std::string& line) { return line.rfind("info string ", 0) == 0; }
bool isDepthInfo(const std::string& line) { return line.rfind("info depth ", 0) == 0; }

std::string field(const std::string& line, const std::string& key) {
    const Lines words = board::SplitFields(line);
    const auto at = std::find(words.begin(), words.end(), key);
    return at == words.end() || at + 1 == words.end() ? "" : *(at + 1);
}

std::string scoreOf(const std::string& info) {
    const std::smatch m = [&] {
        std::smatch found;
        static const std::regex score(R"(score (cp|mate) (-?\d+))");
        std::regex_search(info, found, score);
        return found;
    }();
    return m.empty() ? "" : m[1].str() + " " + m[2].str();
}

struct Session {
    const char* name;
    std::string input;  // sent in one write
    bool endsInput;     // the input closes right after it (else once the searches answered)
    int searches;       // bestmove lines owed
    std::string fen;    // where the last search runs, with moves played on it
    Lines moves;
    std::string best = "";   // the last bestmove's move; "" for any legal one
    Lines notes = {};        // the "info string" lines, in order
    std::string score = "";  // the last info line's score ("mate 2"); "" for any
};

TEST(UciStandardSession, Table) {
    board::InitBoard();
    const std::string fenLine = "position fen " + hangingQueen + "\n";
    const Session sessions[] = {
        // Whatever ends the search, depth 1 is completed first.
        {"stop right after a clock search",
         fenLine + "go wtime 60000 btime 60000\nstop\n",
         false,
         1,
         hangingQueen,
         {},
         "f3h4"},
        {"stop right after movetime", fenLine + "go movetime 3000\nstop\n", false, 1, hangingQueen, {}, "f3h4"},
        {"movetime 0", fenLine + "go movetime 0\n", false, 1, hangingQueen, {}, "f3h4"},
        {"nodes 1", fenLine + "go nodes 1\n", false, 1, hangingQueen, {}, "f3h4"},
        {"an empty clock", fenLine + "go wtime 0 btime 5000\n", false, 1, hangingQueen, {}, "f3h4"},
        {"stop right after ponder", fenLine + "go ponder\nstop\n", false, 1, hangingQueen, {}, "f3h4"},
        {"stop of a searchmoves search",
         fenLine + "go infinite searchmoves a2a3 f3h4\nstop\n",
         false,
         1,
         hangingQueen,
         {},
         "f3h4"},
        // quit and the end of input answer the running search, then end.
        {"quit right after go", fenLine + "go infinite\nquit\n", true, 1, hangingQueen, {}, "f3h4"},
        {"end of input during a deep search", "position startpos\ngo depth 60\n", true, 1, start, {}},
        {"end of input while pondering", "position startpos moves e2e4\ngo ponder\n", true, 1, start, {"e2e4"}},
        // A last line without a line feed still counts.
        {"a last line without a line feed", "position startpos moves e2e4\ngo depth 2", true, 1, start, {"e2e4"}},
        // No position yet, or a new game: the start position.
        {"go before any position", "go depth 2\n", false, 1, start, {}},
        {"ucinewgame returns to the start", fenLine + "ucinewgame\ngo depth 2\n", false, 1, start, {}},
        // FENs without their counters are read, and their moves played.
        {"a FEN of four fields",
         "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e4\ngo depth 3\n",
         false,
         1,
         "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
         {"e2e4"}},
        {"a FEN of five fields",
         "position fen 4k3/8/8/8/8/8/4P3/4K3 b - - 7 moves e8d7 e2e4\ngo depth 3\n",
         false,
         1,
         "4k3/8/8/8/8/8/4P3/4K3 b - - 7 1",
         {"e8d7", "e2e4"}},
        // A line that cannot be followed is answered and leaves the position whole.
        {"a FEN that cannot be read",
         fenLine + "position fen rnbqkbnr/pppppppp w KQkq - 0 1\ngo depth 1\n",
         false,
         1,
         hangingQueen,
         {},
         "f3h4",
         {"info string position fen: the piece placement has 2 ranks, not 8; the position is unchanged"}},
        {"an illegal move in moves",
         "position fen " + pinnedBishop + " moves e2d3\ngo depth 4\n",
         false,
         1,
         start,
         {},
         "",
         {"info string position: move 1 'e2d3' is not legal there; the position is unchanged"}},
        {"an illegal move after a legal FEN",
         "position fen " + pinnedBishop + "\nposition fen " + pinnedBishop + " moves e2d3\ngo depth 4\n",
         false,
         1,
         pinnedBishop,
         {},
         "",
         {"info string position: move 1 'e2d3' is not legal there; the position is unchanged"}},
        // Mate searches end by themselves once the mate is proven.
        {"go mate", "position fen " + whiteMatesIn2 + "\ngo mate 2\n", false, 1, whiteMatesIn2, {}, "", {}, "mate 2"},
        {"go mate with a depth that comes first",
         "position fen " + whiteMatesIn2 + "\ngo mate 1 depth 3\n",
         false,
         1,
         whiteMatesIn2,
         {}},
        // Every move word after searchmoves is read; illegal ones are skipped aloud.
        {"searchmoves past an illegal move",
         "position startpos\ngo depth 4 searchmoves e2e5 a2a3\n",
         false,
         1,
         start,
         {},
         "a2a3",
         {"info string searchmoves: e2e5 is not a legal move here, skipped"}},
    };
    // Every session holds alike with helper threads sharing the root's moves.
    for (const std::string threads : {"", "setoption name Threads value 2\n"})
        for (const Session& s : sessions) {
            SCOPED_TRACE(std::string(s.name) + (threads.empty() ? "" : ", 2 threads"));
            EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
            ASSERT_TRUE(engine.Send(threads + s.input));
            Lines lines;
            if (s.endsInput) {
                engine.CloseInput();
            } else {
                int answered = 0;
                lines = engine.ReadUntil(
                    [&](const std::string& line) { return isBestmove(line) && ++answered == s.searches; });
                engine.CloseInput();
            }
            const auto status = engine.WaitExit();
            ASSERT_TRUE(status.has_value()) << "the engine did not end";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
            for (const std::string& line : engine.RemainingLines()) lines.push_back(line);
            engine.DrainErrors();
            EXPECT_EQ(engine.ErrorLog(), Lines{});

            Lines notes, bestmoves;
            std::string lastInfo;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (isNote(lines[i])) notes.push_back(lines[i]);
                if (isDepthInfo(lines[i])) lastInfo = lines[i];
                if (!isBestmove(lines[i])) continue;
                bestmoves.push_back(lines[i]);
                // The answer is the first move of the completed depth reported just before it.
                ASSERT_TRUE(i > 0 && isDepthInfo(lines[i - 1])) << Join(lines);
                EXPECT_EQ(board::SplitFields(lines[i]).at(1), field(lines[i - 1], "pv")) << lines[i - 1];
            }
            EXPECT_EQ(notes, s.notes);
            ASSERT_EQ(bestmoves.size(), static_cast<size_t>(s.searches)) << Join(lines);
            const std::string move = board::SplitFields(bestmoves.back()).at(1);
            if (!s.best.empty()) {
                EXPECT_EQ(move, s.best);
            }
            EXPECT_TRUE(LegalMoveTexts(s.fen, s.moves).count(move))
                << move << " after " << s.fen << " " << Join(s.moves);
            if (!s.score.empty()) {
                EXPECT_EQ(scoreOf(lastInfo), s.score) << lastInfo;
            }
        }
}

// A clock of more than 64 bits is a very long clock, not a missing one.
TEST(UciStandardSession, HugeClockSearchesOn) {
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    engine.SendLine("position startpos\ngo wtime 99999999999999999999 btime 1000");
    const Lines first = engine.ReadUntil(isDepthInfo);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(isDepthInfo(first.back()));
    engine.SendLine("isready");
    const Lines before = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
    ASSERT_EQ(before.back(), "readyok");
    EXPECT_EQ(std::count_if(before.begin(), before.end(), isBestmove), 0) << Join(before);
    engine.SendLine("stop");
    const Lines answer = engine.ReadUntil(isBestmove);
    ASSERT_FALSE(answer.empty());
    EXPECT_TRUE(isBestmove(answer.back()));
    engine.SendLine("quit");
    EXPECT_TRUE(engine.WaitExit().has_value());
}

}  // namespace
