// The standard dialect as analysts and terminal users drive it: "d", "eval",
// "go perft", a "go" line with mistakes, the same search giving the same lines,
// Hash in memory before "readyok", and "currmove" once a search runs a while.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/init.h"
#include "board/parsers.h"
#include "engine_process.h"
#include "evaluation/game/eval.h"
#include "test_support.h"

namespace {

using uci_test::EngineProcess;
using uci_test::LegalMoveTexts;
using Lines = std::vector<std::string>;

const std::string kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const std::string middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

bool startsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

class UciAnalysis : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }

    void SetUp() override {
        ASSERT_TRUE(engine.SendLine("uci"));
        ASSERT_EQ(engine.ReadUntil([](const std::string& l) { return l == "uciok"; }).back(), "uciok");
    }

    void TearDown() override {
        engine.SendLine("quit");
        engine.WaitExit();
        engine.DrainErrors();
        EXPECT_EQ(engine.ErrorLog(), Lines{});
    }

    // The lines that commands write before the "readyok" of an "isready" sent after them.
    Lines reply(const std::string& commands) {
        engine.SendLine(commands + "\nisready");
        Lines got = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
        EXPECT_FALSE(got.empty());
        if (!got.empty() && got.back() == "readyok") got.pop_back();
        return got;
    }

    EngineProcess engine{KESTRUM_BINARY, "--standard-uci"};
};

TEST_F(UciAnalysis, GoPerft) {
    struct Case {
        const char* name;
        std::string setup;
        std::string go;
        uint64_t total;
        size_t moves;               // one line per legal root move
        std::string someLine = {};  // one of them, as written
    };
    const Case cases[] = {
        {"the start, depth 3", "position startpos", "go perft 3", 8902, 20, "e2e4: 600"},
        {"after a move", "position startpos moves e2e4", "go perft 1", 20, 20, "e7e5: 1"},
        {"castling in standard notation", "position fen " + kiwipete, "go perft 2", 2039, 48, "e1g1: 43"},
        {"castling as Chess960 writes it", "setoption name UCI_Chess960 value true\nposition fen " + kiwipete,
         "go perft 2", 2039, 48, "e1h1: 43"},
        {"a mated side has no moves", "position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
         "go perft 2", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines got = reply(c.setup + "\n" + c.go);
        ASSERT_EQ(got.size(), c.moves + 2);
        EXPECT_EQ(got[c.moves], "");
        EXPECT_EQ(got.back(), "Nodes searched: " + std::to_string(c.total));
        uint64_t sum = 0;
        for (size_t i = 0; i < c.moves; ++i) sum += std::stoull(got[i].substr(got[i].find(": ") + 2));
        EXPECT_EQ(sum, c.total);
        if (!c.someLine.empty()) {
            EXPECT_NE(std::find(got.begin(), got.end(), c.someLine), got.end());
        }
        // perft searches nothing: no bestmove follows.
        EXPECT_EQ(reply(""), Lines{});
    }
}

// A "go" whose words are all mistakes is answered with what was wrong, and nothing
// is searched: no search starts that only a "stop" would end.
TEST_F(UciAnalysis, GoWithMistakesSaysSo) {
    struct Case {
        const char* go;
        Lines notes;
    };
    const Case cases[] = {
        {"go depth", {"info string go: depth needs a number, skipped"}},
        {"go depth deep", {"info string go: depth needs a number, not 'deep', skipped"}},
        {"go perft", {"info string go: perft needs a number, skipped"}},
        {"go perft 0", {"info string go: perft takes a depth from 1 to 8, not 0"}},
        {"go sd 5",
         {"info string go: unknown argument 'sd', skipped", "info string go: unknown argument '5', skipped"}},
        {"go wtime", {"info string go: wtime needs a number, skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        Lines expected = c.notes;
        expected.push_back("info string go: nothing searched; 'go infinite' searches until 'stop'");
        EXPECT_EQ(reply(std::string("position startpos\n") + c.go), expected);
        // Nothing was running for the stop to end.
        EXPECT_EQ(reply("stop"), Lines{});
    }
    // With a limit beside the mistake the search runs to it.
    const Lines got = reply("go foo depth 2");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "info string go: unknown argument 'foo', skipped");
    engine.SendLine("isready");
    const Lines rest = engine.ReadUntil([](const std::string& l) { return startsWith(l, "bestmove"); });
    ASSERT_TRUE(startsWith(rest.back(), "bestmove"));
}

TEST_F(UciAnalysis, BoardAndFen) {
    const Lines got = reply("position startpos moves e2e4 c7c5 g1f3\nd");
    ASSERT_GE(got.size(), 20u);
    EXPECT_EQ(got[0], "  +---+---+---+---+---+---+---+---+");
    EXPECT_EQ(got[1], "8 | r | n | b | q | k | b | n | r |");
    EXPECT_EQ(got[7], "5 |   |   | p |   |   |   |   |   |");
    EXPECT_EQ(got[11], "3 |   |   |   |   |   | N |   |   |");
    EXPECT_EQ(got[15], "1 | R | N | B | Q | K | B |   | R |");
    EXPECT_EQ(got[17], "    a   b   c   d   e   f   g   h");
    const auto fen = std::find_if(got.begin(), got.end(), [](const std::string& l) { return startsWith(l, "Fen: "); });
    ASSERT_NE(fen, got.end());
    EXPECT_EQ(*fen, "Fen: rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    // The FEN it writes is one "position fen" reads back to the same board.
    const Lines again = reply("position fen " + fen->substr(5) + "\nd");
    EXPECT_EQ(Lines(again.begin(), again.begin() + 18), Lines(got.begin(), got.begin() + 18));
    EXPECT_NE(std::find(again.begin(), again.end(), *fen), again.end());
}

// "eval": the terms add up, and the score is the game evaluation's.
TEST_F(UciAnalysis, EvalTermsAddUpToTheScore) {
    const std::string fens[] = {board::StartFEN, middlegame, "8/8/4k3/8/2K5/8/3P4/8 b - - 12 60", kiwipete};
    const std::regex row(R"((\w+) +(-?\d+) +(-?\d+))");
    const std::regex scoreLine(R"(score (-?\d+) cp from White's side, (-?\d+) cp for the side to move)");
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        const Lines got = reply("position fen " + fen + "\neval");
        int mg = 0, eg = 0;
        bool sawTotal = false, sawScore = false;
        for (const std::string& line : got) {
            std::smatch m;
            if (std::regex_match(line, m, row)) {
                if (m[1] == "total") {
                    sawTotal = true;
                    EXPECT_EQ(std::stoi(m[2]), mg);
                    EXPECT_EQ(std::stoi(m[3]), eg);
                } else {
                    mg += std::stoi(m[2]);
                    eg += std::stoi(m[3]);
                }
            } else if (std::regex_match(line, m, scoreLine)) {
                sawScore = true;
                board::Board b{};
                ASSERT_EQ(b.ParseFEN(fen), "");
                const int expected = evaluation::game::evaluate(b);
                EXPECT_EQ(std::stoi(m[2]), expected);
                EXPECT_EQ(std::stoi(m[1]), b.WhiteToMove == board::White ? expected : -expected);
            }
        }
        EXPECT_TRUE(sawTotal);
        EXPECT_TRUE(sawScore);
    }
}

// The lines of a search, less what the clock decides (time, nps, currmove).
Lines searchLines(const std::string& position, const std::string& go) {
    EngineProcess run(KESTRUM_BINARY, "--standard-uci");
    run.SendLine("uci\nisready\n" + position + "\n" + go);
    Lines kept;
    for (const std::string& line : run.ReadUntil([](const std::string& l) { return startsWith(l, "bestmove"); })) {
        const bool reported = startsWith(line, "info depth") || startsWith(line, "bestmove");
        if (!reported || line.find(" currmove ") != std::string::npos) continue;
        kept.push_back(std::regex_replace(line, std::regex(" (nps|time) \\d+"), ""));
    }
    run.SendLine("quit");
    run.WaitExit();
    return kept;
}

// One thread, the same commands: the same lines, nodes, scores and ponder move, run
// after run (the hashing keys are the same in every run of this dialect).
TEST_F(UciAnalysis, SameCommandsSameSearch) {
    // A small table, so that which entries share a bucket (the keys decide) matters:
    // with keys drawn anew each of these searched other nodes in every run.
    const std::string small = "setoption name Hash value 1\n";
    const std::pair<std::string, std::string> cases[] = {
        {small + "position startpos", "go depth 13"},
        {small + "position fen " + middlegame, "go depth 11"},
        {small + "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", "go nodes 200000"},
    };
    for (const auto& [position, go] : cases) {
        SCOPED_TRACE(position + " " + go);
        const Lines first = searchLines(position, go);
        ASSERT_GE(first.size(), 2u);
        ASSERT_TRUE(startsWith(first.back(), "bestmove"));
        EXPECT_EQ(searchLines(position, go), first);
    }
}

int64_t residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (startsWith(line, "VmRSS:")) return std::stoll(line.substr(6));
    return -1;
}

// The table is allocated and touched at "setoption" (or "isready"), before
// "readyok", not at the first "go": interfaces time the first move from there.
TEST_F(UciAnalysis, HashIsInMemoryBeforeReadyok) {
    const int64_t before = residentKilobytes(engine.Pid());
    ASSERT_GT(before, 0);
    EXPECT_EQ(reply("setoption name Hash value 256"), Lines{});
    const int64_t after = residentKilobytes(engine.Pid());
    EXPECT_GE(after - before, 240 * 1024) << before << " kB before, " << after << " kB after";
    // And a search with it answers as usual.
    engine.SendLine("position startpos\ngo depth 3");
    EXPECT_TRUE(startsWith(engine.ReadUntil([](const std::string& l) { return startsWith(l, "bestmove"); }).back(),
                           "bestmove"));
}

// After a second of searching the driver names the root move it is on; no depth
// completed before that second is reported after it.
TEST_F(UciAnalysis, CurrentMoveAfterTheFirstSecond) {
    const std::regex current(R"(info depth (\d+) currmove (\S+) currmovenumber (\d+))");
    const std::regex depthLine(R"(info depth (\d+) .* time (\d+) pv .*)");
    engine.SendLine("position fen " + middlegame + "\ngo infinite");
    Lines got = engine.ReadUntil([&](const std::string& l) { return std::regex_match(l, current); });
    ASSERT_TRUE(std::regex_match(got.back(), current)) << got.back();
    engine.SendLine("stop");
    const Lines rest = engine.ReadUntil([](const std::string& l) { return startsWith(l, "bestmove"); });
    ASSERT_TRUE(startsWith(rest.back(), "bestmove"));
    got.insert(got.end(), rest.begin(), rest.end());

    const std::set<std::string> legal = LegalMoveTexts(middlegame);
    int lastDepth = 0, currents = 0;
    for (const std::string& line : got) {
        std::smatch m;
        if (std::regex_match(line, m, current)) {
            ++currents;
            EXPECT_GT(std::stoi(m[1]), lastDepth) << line;
            EXPECT_TRUE(legal.count(m[2])) << line;
            EXPECT_GE(std::stoi(m[3]), 1) << line;
            EXPECT_LE(std::stoi(m[3]), static_cast<int>(legal.size())) << line;
        } else if (std::regex_match(line, m, depthLine) && line.find("bound") == std::string::npos) {
            lastDepth = std::stoi(m[1]);
            if (currents > 0) {
                EXPECT_GE(std::stoi(m[2]), 1000) << line;
            }
        }
    }
    EXPECT_GE(currents, 1);
}

}  // namespace
