// The standard dialect ("kestrum --standard-uci") driven over pipes, as an interface drives it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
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

const std::string startFEN = board::StartFEN;
// Mate in two for the side to move, White and Black.
const std::string whiteMatesIn2 = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
const std::string blackMatesIn2 = "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1";
// The side to move is mated, or stalemated: no legal move at the root.
const std::string matedFEN = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const std::string stalemateFEN = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

const std::regex infoFormat(
    R"(info depth (\d+) seldepth (\d+)( multipv (\d+))? score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)?)"
    R"( nodes (\d+) nps (\d+) hashfull (\d+) time (\d+)( pv( \S+)+)?)");
const std::regex bestmoveFormat(R"(bestmove (\S+)( ponder (\S+))?)");
const std::regex currentMoveFormat(R"(info depth (\d+) currmove ([a-h][1-8][a-h][1-8][qrbn]?) currmovenumber (\d+))");

bool isBestmove(const std::string& line) { return line.rfind("bestmove", 0) == 0; }
bool isInfo(const std::string& line) { return line.rfind("info ", 0) == 0; }

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status); }

Lines words(const std::string& text) { return board::SplitFields(text); }

// One searched line as the engine reported it.
struct Info {
    int depth = 0;
    int multiPV = 1;
    std::string score;  // "cp N" or "mate N"
    int64_t nodes = 0;
    Lines pv;
};

// The position a search runs on: a FEN and the moves played on it.
struct Game {
    std::string fen;
    Lines moves;

    std::string command() const {
        std::string line = fen == startFEN ? "position startpos" : "position fen " + fen;
        if (!moves.empty()) line += " moves " + Join(moves);
        return line;
    }
};

// What one search printed, up to and including its bestmove.
struct SearchOutput {
    std::vector<Info> infos;
    Lines notes;  // "info string" lines
    std::string best;
    std::string ponder;  // empty when the line had none
};

class UciStandard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }

    // Every run ends by the end of its input unless it ended otherwise, quietly:
    // standard error stays empty (sanitizer reports included).
    void TearDown() override {
        engine.CloseInput();
        const auto status = engine.WaitExit();
        ASSERT_TRUE(status.has_value()) << "the engine did not end at the end of its input";
        EXPECT_EQ(exitCode(*status), 0);
        for (const std::string& line : engine.RemainingLines()) EXPECT_TRUE(validLine(line)) << line;
        engine.DrainErrors();
        EXPECT_EQ(engine.ErrorLog(), Lines{});
    }

    // Every line on standard output is one an interface understands.
    static bool validLine(const std::string& line) {
        static const std::set<std::string> fixed = {"id name Kestrum " KESTRUM_VERSION, "id author Orvantel", "uciok",
                                                    "readyok"};
        return fixed.count(line) || line.rfind("option name ", 0) == 0 || line.rfind("info string ", 0) == 0 ||
               std::regex_match(line, infoFormat) || std::regex_match(line, currentMoveFormat) ||
               std::regex_match(line, bestmoveFormat);
    }

    // Checks that moves are legal one after another from setup; "where" names the line.
    static void expectLegalLine(const Game& setup, const Lines& moves, const std::string& where) {
        Lines played = setup.moves;
        for (const std::string& move : moves) {
            ASSERT_TRUE(LegalMoveTexts(setup.fen, played).count(move))
                << where << ": " << move << " is no legal move after " << Join(played);
            played.push_back(move);
        }
    }

    // Reads the search's lines up to its bestmove and checks each one against setup;
    // earlier holds lines of the search read before.
    SearchOutput awaitSearch(const Game& setup, Lines earlier = {}) {
        SearchOutput out;
        Lines lines = std::move(earlier);
        for (std::string& line : engine.ReadUntil(isBestmove)) lines.push_back(std::move(line));
        if (lines.empty() || !isBestmove(lines.back())) {
            ADD_FAILURE() << "no bestmove; got " << Join(lines);
            return out;
        }
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].rfind("info string ", 0) == 0) {
                out.notes.push_back(lines[i]);
                continue;
            }
            std::smatch m;
            if (!std::regex_match(lines[i], m, infoFormat)) {
                ADD_FAILURE() << "not an info line: \"" << lines[i] << '"';
                continue;
            }
            Info info;
            info.depth = std::stoi(m[1]);
            info.multiPV = m[4].matched ? std::stoi(m[4]) : 1;
            info.score = m[5];
            info.nodes = std::stoll(m[7]);
            const Lines all = words(lines[i]);
            const auto pvAt = std::find(all.begin(), all.end(), "pv");
            if (pvAt != all.end()) info.pv.assign(pvAt + 1, all.end());
            expectLegalLine(setup, info.pv, lines[i]);
            out.infos.push_back(info);
        }
        std::smatch m;
        EXPECT_TRUE(std::regex_match(lines.back(), m, bestmoveFormat)) << lines.back();
        out.best = m[1];
        out.ponder = m[3];
        if (out.best != "0000") {
            Lines line{out.best};
            if (!out.ponder.empty()) line.push_back(out.ponder);
            expectLegalLine(setup, line, lines.back());
        }
        return out;
    }

    // Nothing else is pending: a fresh "isready" is answered by the very next line.
    void expectQuiet() {
        engine.SendLine("isready");
        EXPECT_EQ(engine.ReadLine().value_or("<nothing>"), "readyok");
    }

    // Lines up to "readyok", none of them a bestmove: the search still runs.
    void expectStillSearching(const std::string& why) {
        engine.SendLine("isready");
        const Lines lines = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
        ASSERT_FALSE(lines.empty()) << why;
        ASSERT_EQ(lines.back(), "readyok") << why;
        for (const std::string& line : lines) EXPECT_FALSE(isBestmove(line)) << why << ": " << line;
    }

    // Waits for the first info line of a search, so that it has surely begun.
    void awaitFirstInfo() {
        const Lines lines = engine.ReadUntil(isInfo);
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(isInfo(lines.back())) << Join(lines);
    }

    EngineProcess engine{KESTRUM_BINARY, "--standard-uci"};
};

struct ExchangeCase {
    const char* name;
    std::string input;
    Lines output;
};

// The answer to "uci": the engine's name, every option with its range, "uciok".
Lines identificationLines() {
    return uci_test::WithTunableOptions(
        {"id name Kestrum " KESTRUM_VERSION, "id author Orvantel", "option name Ponder type check default false",
         "option name MultiPV type spin default 1 min 1 max 256",
         "option name Threads type spin default 1 min 1 max 256",
         "option name Hash type spin default 16 min 1 max 1024", "option name Clear Hash type button",
         "option name Move Overhead type spin default 50 min 0 max 5000",
         "option name UCI_LimitStrength type check default false",
         "option name UCI_Elo type spin default 2400 min 800 max 2400",
         "option name UCI_Chess960 type check default false", "option name UCI_ShowWDL type check default false",
         "option name EvalFile type string default <built-in>", "uciok"});
}

// Each input is followed by "isready": the lines before its "readyok" must be exactly
// the expected ones.
TEST_F(UciStandard, CommandTable) {
    const std::string notFound = board::MoveNotFoundError;
    const Lines identification = identificationLines();
    const ExchangeCase cases[] = {
        {"uci", "uci", identification},
        {"uci with CRLF", "uci\r", identification},
        {"ucinewgame is silent", "ucinewgame", {}},
        {"debug on", "debug on", {}},
        {"debug off", "debug off", {}},
        {"register later", "register later", {}},
        {"register with a name", "register name Somebody code 1234", {}},
        {"stop with no search", "stop", {}},
        {"ponderhit with no search", "ponderhit", {}},
        {"MultiPV", "setoption name MultiPV value 3", {}},
        {"MultiPV in other case", "setoption name multipv value 2", {}},
        {"MultiPV below the range is clamped",
         "setoption name MultiPV value 0",
         {"info string MultiPV 0 is out of range 1..256: set to 1"}},
        {"MultiPV above the range is clamped",
         "setoption name MultiPV value 100000",
         {"info string MultiPV 100000 is out of range 1..256: set to 256"}},
        {"MultiPV not a number",
         "setoption name MultiPV value many",
         {"info string MultiPV takes a number from 1 to 256, not 'many'"}},
        {"MultiPV without a value",
         "setoption name MultiPV",
         {"info string MultiPV takes a number from 1 to 256, not ''"}},
        {"Ponder on", "setoption name Ponder value true", {}},
        {"Ponder off", "setoption name Ponder value false", {}},
        {"Ponder with a bad value",
         "setoption name Ponder value perhaps",
         {"info string Ponder takes true or false, not 'perhaps'"}},
        {"UCI_LimitStrength on", "setoption name UCI_LimitStrength value true", {}},
        {"UCI_LimitStrength off, in other case", "setoption name uci_limitstrength value FALSE", {}},
        {"UCI_LimitStrength with a bad value",
         "setoption name UCI_LimitStrength value 1",
         {"info string UCI_LimitStrength takes true or false, not '1'"}},
        {"UCI_Elo", "setoption name UCI_Elo value 1200", {}},
        {"UCI_Elo below the range is clamped",
         "setoption name UCI_Elo value 100",
         {"info string UCI_Elo 100 is out of range 800..2400: set to 800"}},
        {"UCI_Elo above the range is clamped",
         "setoption name UCI_Elo value 3000",
         {"info string UCI_Elo 3000 is out of range 800..2400: set to 2400"}},
        {"UCI_Elo not a number",
         "setoption name UCI_Elo value strong",
         {"info string UCI_Elo takes a number from 800 to 2400, not 'strong'"}},
        {"Hash", "setoption name Hash value 64", {}},
        {"Hash above the range is clamped",
         "setoption name Hash value 4096",
         {"info string Hash 4096 is out of range 1..1024: set to 1024"}},
        {"Hash not a number",
         "setoption name Hash value big",
         {"info string Hash takes a number from 1 to 1024, not 'big'"}},
        {"a button", "setoption name Clear Hash", {}},
        {"Threads", "setoption name Threads value 2", {}},
        {"Threads above the range is clamped",
         "setoption name Threads value 1000",
         {"info string Threads 1000 is out of range 1..256: set to 256"}},
        {"Threads not a number",
         "setoption name Threads value all",
         {"info string Threads takes a number from 1 to 256, not 'all'"}},
        {"an option of another engine",
         "setoption name Skill Level value 3",
         {"info string No such option: Skill Level"}},
        {"setoption without a name", "setoption", {"info string setoption without a name"}},
        {"position accepted silently", "position startpos moves e2e4 e7e5", {}},
        {"a FEN without its counters", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e4 e8d7", {}},
        {"a FEN without its fullmove number", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 3 moves e2e4", {}},
        {"position alone", "position", {"info string position needs startpos or fen; the position is unchanged"}},
        {"position with a short FEN",
         "position fen 8/8/8/8/8/8/8/8 w -",
         {"info string position fen: a FEN needs at least 4 fields (placement, side to move, castling, en passant), "
          "not 3; the position is unchanged"}},
        {"position with a FEN of no kings",
         "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
         {"info string position fen: the piece placement has 0 white kings, not 1; the position is unchanged"}},
        {"position with a rank too long",
         "position fen 4k4/8/8/8/8/8/8/4K3 w - - 0 1",
         {"info string position fen: rank 8 of the piece placement has 9 squares, not 8; the position is unchanged"}},
        {"position with seven ranks",
         "position fen 4k3/8/8/8/8/8/4K3 w - - 0 1",
         {"info string position fen: the piece placement has 7 ranks, not 8; the position is unchanged"}},
        {"position with a pawn on the last rank",
         "position fen 3Pk3/8/8/8/8/8/8/4K3 w - - 0 1",
         {"info string position fen: the piece placement has a pawn on rank 8; the position is unchanged"}},
        {"position with no side to move",
         "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1",
         {"info string position fen: the side to move is 'x', not w or b; the position is unchanged"}},
        {"position with bad castling",
         "position fen 4k3/8/8/8/8/8/8/4K3 w KA - 0 1",
         {"info string position fen: the castling field is 'KA', not - or letters of KQkq; the position is unchanged"}},
        {"position with a bad en passant square",
         "position fen 4k3/8/8/8/8/8/8/4K3 w - e4 0 1",
         {"info string position fen: the en passant field is 'e4', not - or a square on rank 3 or 6; the position is "
          "unchanged"}},
        {"position with a bad halfmove clock",
         "position fen 4k3/8/8/8/8/8/8/4K3 w - - 256 1",
         {"info string position fen: the halfmove clock is '256', not a number from 0 to 255; the position is "
          "unchanged"}},
        {"position with a bad fullmove number",
         "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 x",
         {"info string position fen: the fullmove number is 'x', not a number; the position is unchanged"}},
        {"position with the side not to move in check",
         "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",
         {"info string position fen: the side not to move is in check; the position is unchanged"}},
        {"position with an unknown word",
         "position somewhere",
         {"info string position needs startpos or fen, not 'somewhere'; the position is unchanged"}},
        {"position with an unknown move",
         "position startpos moves e2e4 e2e5",
         {"info string position: move 2 'e2e5' is not legal there; the position is unchanged"}},
        {"position with a pinned piece moved",
         "position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3",
         {"info string position: move 1 'e2d3' is not legal there; the position is unchanged"}},
        {"position with a move that runs on",
         "position startpos moves e2e4junk",
         {"info string position: move 1 'e2e4junk' is not legal there; the position is unchanged"}},
        {"unknown command", "hello world", {"info string Unknown command: hello world"}},
        {"commands are case-sensitive", "UCI", {"info string Unknown command: UCI"}},
        {"blank line", "  \t ", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine.SendLine(c.input + "\nisready")) << c.name;
        Lines got = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
        ASSERT_FALSE(got.empty()) << c.name;
        ASSERT_EQ(got.back(), "readyok") << c.name;
        got.pop_back();
        EXPECT_EQ(got, c.output) << c.name;
    }
}

struct GoCase {
    const char* name;
    Game setup;
    std::string go;
    int maxDepth = 0;                    // > 0: no info line deeper, and the last one this deep
    int64_t maxNodes = 0;                // > 0: no info line reports more nodes
    std::set<std::string> allowed = {};  // non-empty: the bestmove is one of these
};

// Searches that end by their own limits. Every info line's pv is legal move after
// legal move, the bestmove is the last line's first move and its ponder move the second.
TEST_F(UciStandard, GoLimits) {
    const Game start{startFEN, {}};
    const Game sicilian{startFEN, {"e2e4", "c7c5", "g1f3"}};
    const GoCase cases[] = {
        {"depth", start, "go depth 5", 5},
        {"depth, Black to move", sicilian, "go depth 4", 4},
        {"depth 0 counts as 1", start, "go depth 0", 1},
        {"nodes", start, "go nodes 30000", 0, 30000},
        {"move time", sicilian, "go movetime 150"},
        {"clock", start, "go wtime 9000 btime 9000"},
        {"clock with increments", sicilian, "go wtime 6000 btime 6000 winc 100 binc 100"},
        {"clock and moves to go", start, "go wtime 3000 btime 3000 movestogo 20"},
        {"the first limit to end wins", start, "go depth 3 movetime 600000", 3},
        {"a key without a number is passed over", start, "go depth movetime 150"},
        {"garbage values are passed over", start, "go depth x nodes y depth 3", 3},
        {"a trailing key is passed over", sicilian, "go depth 2 nodes", 2},
        {"unknown words are passed over", start, "go depth 2 sometime soon", 2},
        {"search moves", start, "go searchmoves a2a3 h2h4 depth 4", 4, 0, {"a2a3", "h2h4"}},
        {"search moves past an illegal one", start, "go searchmoves g1f3 e2e5 e2e4 depth 3", 3, 0, {"g1f3", "e2e4"}},
        {"search moves, illegal ones end the list", sicilian, "go searchmoves d7d5 depth 3", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.SendLine(c.setup.command());
        engine.SendLine(c.go);
        const SearchOutput out = awaitSearch(c.setup);
        ASSERT_FALSE(out.infos.empty());
        const Info& last = out.infos.back();
        EXPECT_EQ(out.best, last.pv.at(0));
        EXPECT_EQ(out.ponder, last.pv.size() >= 2 ? last.pv[1] : "");
        for (const Info& info : out.infos) {
            if (c.maxDepth > 0) {
                EXPECT_LE(info.depth, c.maxDepth);
            }
            if (c.maxNodes > 0) {
                EXPECT_LE(info.nodes, c.maxNodes);
            }
            EXPECT_EQ(info.multiPV, 1);
        }
        if (c.maxDepth > 0) {
            EXPECT_EQ(last.depth, c.maxDepth);
        }
        if (!c.allowed.empty()) {
            EXPECT_TRUE(c.allowed.count(out.best)) << out.best;
            for (const Info& info : out.infos) EXPECT_TRUE(c.allowed.count(info.pv.at(0))) << info.pv.at(0);
        }
        expectQuiet();
    }
}

// Clock values an interface should not send still end in a bestmove without a
// "stop"; a forced move is answered from depth 1 in a clock search, while analysis
// searches do what they are told.
TEST_F(UciStandard, OddClocksAndForcedMoves) {
    const Game start{startFEN, {}};
    const Game forced{"7k/8/8/8/8/8/6q1/7K w - - 0 1", {}};
    struct Case {
        const char* name;
        Game setup;
        std::string go;
        size_t notes;
        int depthAtMost;   // 0: any
        int depthAtLeast;  // 0: any
    };
    const Case cases[] = {
        {"clocks with a fraction", start, "go wtime 100.5 btime 100.5", 0, 0, 0},
        {"clocks with an exponent", start, "go wtime 1.5e2 btime 1.5E2 winc 1e1 binc 1e1", 0, 0, 0},
        {"clocks that are no numbers", start, "go wtime abc btime abc", 2, 1, 0},
        // Far below zero: the clock is empty, and depth 1 answers.
        {"a huge negative clock", start, "go wtime -99999999999999999999 btime 1000", 0, 1, 0},
        {"a forced move under a long clock", forced, "go wtime 60000 btime 60000", 0, 1, 0},
        {"a forced move to a depth", forced, "go depth 6", 0, 6, 6},
        {"a forced move for a move time", forced, "go movetime 100", 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.SendLine(c.setup.command());
        engine.SendLine(c.go);
        const SearchOutput out = awaitSearch(c.setup);
        ASSERT_FALSE(out.infos.empty());
        EXPECT_EQ(out.notes.size(), c.notes) << Join(out.notes);
        if (c.depthAtMost > 0) {
            EXPECT_LE(out.infos.back().depth, c.depthAtMost);
        }
        if (c.depthAtLeast > 0) {
            EXPECT_GE(out.infos.back().depth, c.depthAtLeast);
        }
        expectQuiet();
    }
}

// With helpers the node limit still holds for the whole search: every thread takes
// its shares from one budget of the limit's nodes, so together they pass it only by
// what each makes between its last two stop tests (a few nodes) and, on the line of a
// depth cut short, by the nodes each makes as it unwinds after the stop (one per move
// left at each level of its stack: most threads few, rarely one a hundred or two).
TEST_F(UciStandard, NodeLimitsHoldWithHelpers) {
    const Game start{startFEN, {}};
    const Game sicilian{startFEN, {"e2e4", "c7c5", "g1f3"}};
    engine.SendLine("setoption name Threads value 8");
    for (const int64_t nodes : {1000, 3000, 10000, 40000}) {
        for (const Game& game : {start, sicilian}) {
            SCOPED_TRACE(nodes);
            engine.SendLine(game.command());
            engine.SendLine("go nodes " + std::to_string(nodes));
            const SearchOutput out = awaitSearch(game);
            ASSERT_FALSE(out.infos.empty());
            for (const Info& info : out.infos) EXPECT_LE(info.nodes, nodes + 256);
        }
    }
    engine.SendLine("setoption name Threads value 1");
    expectQuiet();
}

TEST_F(UciStandard, MateScores) {
    struct Case {
        Game setup;
        std::string score;
    };
    const Case cases[] = {
        {{whiteMatesIn2, {}}, "mate 2"},
        {{blackMatesIn2, {}}, "mate 2"},
        // After the first move of the mate the side to move is mated in one.
        {{whiteMatesIn2, {"d5f6"}}, "mate -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.command());
        engine.SendLine(c.setup.command());
        // Deep enough for the search as it plays: razoring, which pays in games,
        // hides the rook's sacrifice below depth 7 with the network's scores.
        engine.SendLine("go depth 10");
        const SearchOutput out = awaitSearch(c.setup);
        ASSERT_FALSE(out.infos.empty());
        EXPECT_EQ(out.infos.back().score, c.score);
        EXPECT_EQ(out.best, out.infos.back().pv.at(0));
    }
    expectQuiet();
}

// A root with no legal move answers "bestmove 0000", at once when the search is
// limited, and only at "stop" when it is infinite.
TEST_F(UciStandard, NoLegalMove) {
    for (const std::string& fen : {matedFEN, stalemateFEN}) {
        SCOPED_TRACE(fen);
        engine.SendLine("position fen " + fen);
        engine.SendLine("go depth 3");
        const SearchOutput limited = awaitSearch({fen, {}});
        EXPECT_EQ(limited.best, "0000");
        ASSERT_FALSE(limited.infos.empty());
        for (const Info& info : limited.infos) {
            EXPECT_EQ(info.score, fen == matedFEN ? "mate 0" : "cp 0");
            EXPECT_TRUE(info.pv.empty());
        }

        engine.SendLine("go infinite");
        expectStillSearching("infinite search of a finished game");
        engine.SendLine("stop");
        const SearchOutput out = awaitSearch({fen, {}});
        EXPECT_EQ(out.best, "0000");
        EXPECT_EQ(out.ponder, "");
    }
    expectQuiet();
}

TEST_F(UciStandard, MultiPVLinesHaveDistinctFirstMoves) {
    const Game setup{startFEN, {"d2d4"}};
    engine.SendLine("setoption name MultiPV value 3");
    engine.SendLine(setup.command());
    engine.SendLine("go depth 5");
    const SearchOutput out = awaitSearch(setup);
    std::map<int, std::vector<Info>> byDepth;
    for (const Info& info : out.infos) byDepth[info.depth].push_back(info);
    ASSERT_EQ(byDepth.size(), 5u);
    for (const auto& [depth, infos] : byDepth) {
        ASSERT_EQ(infos.size(), 3u) << "depth " << depth;
        std::set<std::string> firsts;
        for (size_t k = 0; k < infos.size(); ++k) {
            EXPECT_EQ(infos[k].multiPV, static_cast<int>(k) + 1) << "depth " << depth;
            firsts.insert(infos[k].pv.at(0));
        }
        EXPECT_EQ(firsts.size(), 3u) << "depth " << depth;
    }
    EXPECT_EQ(out.best, byDepth[5][0].pv.at(0));

    // More lines than moves: one line per legal move.
    const Game fewMoves{"7k/8/8/8/8/8/8/K7 w - - 0 1", {}};
    engine.SendLine("setoption name MultiPV value 500");
    engine.SendLine(fewMoves.command());
    engine.SendLine("go depth 2");
    const SearchOutput few = awaitSearch(fewMoves);
    std::set<std::string> firsts;
    for (const Info& info : few.infos)
        if (info.depth == 2) firsts.insert(info.pv.at(0));
    EXPECT_EQ(firsts, LegalMoveTexts(fewMoves.fen));

    // Back to one line: no "multipv" field.
    engine.SendLine("setoption name MultiPV value 1");
    engine.SendLine("go depth 2");
    for (const Info& info : awaitSearch(fewMoves).infos) EXPECT_EQ(info.multiPV, 1);
    expectQuiet();
}

// "go infinite" and a bare "go" answer only at "stop", and "isready" is answered meanwhile.
TEST_F(UciStandard, InfiniteSearchesWaitForStop) {
    const Game setup{startFEN, {"e2e4"}};
    for (const char* go : {"go infinite", "go", "go searchmoves d7d5 c7c5", "go infinite depth 2"}) {
        SCOPED_TRACE(go);
        engine.SendLine(setup.command());
        engine.SendLine(go);
        awaitFirstInfo();
        expectStillSearching("before stop");
        engine.SendLine("stop");
        const SearchOutput out = awaitSearch(setup);
        expectQuiet();
        // A second stop finds no search and says nothing.
        engine.SendLine("stop");
        expectQuiet();
        if (std::string(go).find("searchmoves") != std::string::npos) {
            EXPECT_TRUE(out.best == "d7d5" || out.best == "c7c5") << out.best;
        }
    }
}

TEST_F(UciStandard, PonderSearches) {
    const Game setup{startFEN, {"e2e4", "e7e5"}};
    struct Case {
        const char* name;
        std::string go;
        std::string end;  // "ponderhit" or "stop"
    };
    const Case cases[] = {
        {"ponderhit with a clock", "go ponder wtime 3000 btime 3000", "ponderhit"},
        {"ponderhit with a move time", "go ponder movetime 200", "ponderhit"},
        {"ponderhit, depth already reached", "go ponder depth 2 wtime 3000 btime 3000", "ponderhit"},
        {"ponderhit with only a depth", "go ponder depth 3", "ponderhit"},
        {"stop while pondering", "go ponder wtime 600000 btime 600000", "stop"},
        {"stop of a finished ponder search", "go ponder depth 2", "stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.SendLine(setup.command());
        engine.SendLine(c.go);
        awaitFirstInfo();
        // Pondering ends in nothing, however far it got.
        expectStillSearching("pondering");
        engine.SendLine(c.end);
        awaitSearch(setup);
        expectQuiet();
    }
    // After ponderhit an infinite or bare ponder search goes on until stop.
    for (const char* go : {"go ponder", "go ponder infinite"}) {
        SCOPED_TRACE(go);
        engine.SendLine(go);
        awaitFirstInfo();
        engine.SendLine("ponderhit");
        expectStillSearching("after ponderhit");
        engine.SendLine("stop");
        awaitSearch(setup);
        expectQuiet();
    }
}

// After "ponderhit" a clock search counts its time from "go ponder": once a ponder
// has run past the planned time (1.4 s of a 60 s clock), the answer comes at once
// instead of after another move's worth of thinking (the hard maximum is 7.2 s).
TEST_F(UciStandard, ALongPonderAnswersAtOnce) {
    const Game setup{startFEN, {"e2e4", "e7e5"}};
    engine.SendLine(setup.command());
    engine.SendLine("go ponder wtime 60000 btime 60000");
    awaitFirstInfo();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    expectStillSearching("pondering");
    const auto hit = std::chrono::steady_clock::now();
    engine.SendLine("ponderhit");
    awaitSearch(setup);
    const auto waited = std::chrono::steady_clock::now() - hit;
    // Generous for a loaded machine: the stop is seen within 2048 nodes.
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    expectQuiet();
}

// "position", "go" and "ucinewgame" during a search end it first: its bestmove comes
// for the old position, then the command acts.
TEST_F(UciStandard, CommandsDuringASearchStopItFirst) {
    const Game start{startFEN, {}};
    const Game afterE4{startFEN, {"e2e4"}};

    engine.SendLine(start.command());
    engine.SendLine("go infinite");
    awaitFirstInfo();
    engine.SendLine(afterE4.command());
    awaitSearch(start);
    engine.SendLine("go depth 3");
    EXPECT_EQ(awaitSearch(afterE4).infos.back().depth, 3);

    engine.SendLine("go wtime 600000 btime 600000");
    awaitFirstInfo();
    engine.SendLine("go depth 2");
    awaitSearch(afterE4);
    EXPECT_EQ(awaitSearch(afterE4).infos.back().depth, 2);

    engine.SendLine("go ponder wtime 600000 btime 600000");
    awaitFirstInfo();
    engine.SendLine("ucinewgame");
    awaitSearch(afterE4);
    expectQuiet();

    // The same lines sent in one burst, before any search output.
    engine.SendLine(start.command() + "\ngo infinite\n" + afterE4.command() + "\ngo infinite\nucinewgame\n" +
                    start.command() + "\ngo depth 2");
    awaitSearch(start);
    awaitSearch(afterE4);
    awaitSearch(start);
    expectQuiet();
}

// "quit" and the end of input stop whatever is running: its bestmove comes, from a
// completed depth, and the process ends quietly.
TEST_F(UciStandard, QuitAndEndOfInputDuringASearch) {
    struct Case {
        const char* name;
        std::string go;
        bool endOfInput;
    };
    const Case cases[] = {
        {"quit during go infinite", "go infinite", false},
        {"quit while pondering", "go ponder wtime 600000 btime 600000", false},
        {"quit during a long timed search", "go wtime 86400000 btime 86400000", false},
        {"end of input during go infinite", "go infinite", true},
        {"end of input while pondering", "go ponder", true},
        {"end of input during a deep search", "go depth 60", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess run(KESTRUM_BINARY, "--standard-uci");
        run.SendLine("position startpos\n" + c.go);
        ASSERT_TRUE(isInfo(run.ReadUntil(isInfo).back()));
        if (c.endOfInput) run.CloseInput();
        else run.SendLine("quit");
        const auto status = run.WaitExit();
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_EQ(exitCode(*status), 0);
        const Lines rest = run.RemainingLines();
        ASSERT_FALSE(rest.empty());
        ASSERT_TRUE(isBestmove(rest.back())) << rest.back();
        const std::string move = words(rest.back()).at(1);
        EXPECT_TRUE(LegalMoveTexts(startFEN).count(move)) << rest.back();
        EXPECT_EQ(std::count_if(rest.begin(), rest.end(), isBestmove), 1);
        run.DrainErrors();
        EXPECT_EQ(run.ErrorLog(), Lines{});
    }
}

// A search that a command stops still answers, and the commands before "quit" are
// answered in order, when "quit" or the end of input follows at once.
TEST_F(UciStandard, StoppedSearchAnswersBeforeQuit) {
    struct Case {
        const char* name;
        std::string after;  // sent in one write behind the running search
        bool endOfInput;
    };
    const Case cases[] = {
        {"stop, isready, quit", "stop\nisready\nquit\n", false},
        {"stop, isready, end of input", "stop\nisready\n", true},
        {"position, isready, quit", "position startpos moves e2e4\nisready\nquit\n", false},
        {"ucinewgame, isready, end of input", "ucinewgame\nisready\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess run(KESTRUM_BINARY, "--standard-uci");
        run.SendLine("position startpos\ngo infinite");
        ASSERT_TRUE(isInfo(run.ReadUntil(isInfo).back()));
        run.Send(c.after);
        if (c.endOfInput) run.CloseInput();
        const auto status = run.WaitExit();
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_EQ(exitCode(*status), 0);
        Lines tail;
        for (const std::string& line : run.RemainingLines())
            if (!isInfo(line)) tail.push_back(line);
        ASSERT_EQ(tail.size(), 2u);
        EXPECT_TRUE(isBestmove(tail[0])) << tail[0];
        const std::string move = tail[0].substr(9, tail[0].find(' ', 9) - 9);
        EXPECT_TRUE(LegalMoveTexts(std::string(board::StartFEN)).count(move)) << tail[0];
        EXPECT_EQ(tail[1], "readyok");
        run.DrainErrors();
    }
}

// Lines before "quit" are still carried out in order; nothing after it is.
TEST_F(UciStandard, QuitDoesNotOvertakeCommands) {
    EngineProcess run(KESTRUM_BINARY, "--standard-uci");
    run.Send("uci\nisready\nposition startpos\ngo depth 1\nquit\nisready\n");
    const auto status = run.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(exitCode(*status), 0);
    const Lines lines = run.RemainingLines();
    Lines expected = identificationLines();
    expected.push_back("readyok");
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    for (size_t i = expected.size(); i < lines.size(); ++i) EXPECT_NE(lines[i], "readyok");
}

// The weakest level through the real binary: the answer is one of the last depth's
// lines (all shown with MultiPV 4, the level's own count), its ponder move that
// line's second move; the interface's limits still hold; every way of searching
// still answers.
TEST_F(UciStandard, LimitedStrengthSearches) {
    const Game start{startFEN, {}};
    const Game sicilian{startFEN, {"e2e4", "c7c5", "g1f3"}};
    const Game endgame{"8/5k2/8/3K4/8/2P5/8/8 w - - 0 1", {}};
    struct Case {
        const char* name;
        Game setup;
        std::string go;
        std::string end = "";  // "stop" or "ponderhit" for searches that wait for one
        int maxDepth = 0;      // > 0: no info line deeper
    };
    const Case cases[] = {
        {"clock", start, "go wtime 10000 btime 10000 winc 100 binc 100"},
        {"clock, Black to move", sicilian, "go wtime 10000 btime 10000 winc 100 binc 100"},
        {"few pieces", endgame, "go wtime 10000 btime 10000"},
        {"move time", sicilian, "go movetime 100000"},
        {"the interface's depth", sicilian, "go depth 1", "", 1},
        {"infinite ends early and waits for stop", start, "go infinite", "stop"},
        {"bare go", sicilian, "go", "stop"},
        {"ponder, then ponderhit", sicilian, "go ponder wtime 10000 btime 10000", "ponderhit"},
        {"ponder, then stop", sicilian, "go ponder wtime 10000 btime 10000", "stop"},
    };
    engine.SendLine("setoption name UCI_LimitStrength value true");
    engine.SendLine("setoption name UCI_Elo value 800");
    engine.SendLine("setoption name MultiPV value 4");
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            engine.SendLine(c.setup.command());
            engine.SendLine(c.go);
            Lines earlier;
            if (!c.end.empty()) {
                // The level's node limit may end the search before "isready": its
                // bestmove still waits.
                engine.SendLine("isready");
                earlier = engine.ReadUntil([](const std::string& l) { return l == "readyok"; });
                ASSERT_FALSE(earlier.empty());
                ASSERT_EQ(earlier.back(), "readyok");
                earlier.pop_back();
                for (const std::string& line : earlier) EXPECT_FALSE(isBestmove(line)) << line;
                engine.SendLine(c.end);
            }
            const SearchOutput out = awaitSearch(c.setup, earlier);
            ASSERT_FALSE(out.infos.empty());
            const int lastDepth = out.infos.back().depth;
            bool found = false;
            for (const Info& info : out.infos) {
                if (c.maxDepth > 0) {
                    EXPECT_LE(info.depth, c.maxDepth);
                }
                if (info.depth != lastDepth || info.pv.at(0) != out.best) continue;
                found = true;
                EXPECT_EQ(out.ponder, info.pv.size() >= 2 ? info.pv[1] : "") << out.best;
            }
            EXPECT_TRUE(found) << out.best << " is not a line of depth " << lastDepth;
            expectQuiet();
        }
    }
}

// At a level the move played is often not the best line's, and only the best line
// is shown with MultiPV 1: the played line goes out last before its bestmove, so
// that the score, depth and line an interface keeps are the move's own.
TEST_F(UciStandard, LimitedStrengthShowsThePlayedLine) {
    engine.SendLine("setoption name UCI_LimitStrength value true");
    engine.SendLine("setoption name UCI_Elo value 800");
    const Game sicilian{startFEN, {"e2e4", "c7c5", "g1f3"}};
    int otherThanBest = 0;
    for (int round = 0; round < 12; ++round) {
        engine.SendLine(sicilian.command());
        engine.SendLine("go depth 8");
        const SearchOutput out = awaitSearch(sicilian);
        ASSERT_FALSE(out.infos.empty());
        const Info& last = out.infos.back();
        EXPECT_EQ(last.multiPV, 1);
        ASSERT_FALSE(last.pv.empty());
        EXPECT_EQ(last.pv[0], out.best);
        EXPECT_EQ(out.ponder, last.pv.size() >= 2 ? last.pv[1] : "");
        // The best line of that depth, as it was first shown.
        for (auto info = out.infos.rbegin() + 1; info != out.infos.rend(); ++info)
            if (info->depth == last.depth && info->multiPV == 1) {
                otherThanBest += info->pv.at(0) != out.best;
                break;
            }
    }
    // About four in five at this level: none in twelve would mean the choice is gone.
    EXPECT_GT(otherThanBest, 0);
    expectQuiet();
}

// A mate in one is played at the weakest level, every time, even among others.
TEST_F(UciStandard, LimitedStrengthPlaysAMate) {
    engine.SendLine("setoption name UCI_LimitStrength value true");
    engine.SendLine("setoption name UCI_Elo value 800");
    struct Case {
        Game setup;
        std::string mate;
    };
    const Case cases[] = {
        {{"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {}}, "a1a8"},
        {{"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", {}}, "a8a1"},
        // Scholar's mate, with the queen and bishop pointing at f7.
        {{"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4", {}}, "f3f7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup.command());
        for (int round = 0; round < 8; ++round) {
            engine.SendLine("ucinewgame");
            engine.SendLine(c.setup.command());
            engine.SendLine("go wtime 10000 btime 10000");
            EXPECT_EQ(awaitSearch(c.setup).best, c.mate);
        }
    }
    expectQuiet();
}

// Games differ: the same position at the weakest level is not always answered alike.
TEST_F(UciStandard, LimitedStrengthVaries) {
    std::set<std::string> answers;
    const Game start{startFEN, {}};
    for (int run = 0; run < 12; ++run) {
        EngineProcess fresh(KESTRUM_BINARY, "--standard-uci");
        fresh.SendLine("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 800");
        fresh.SendLine("position startpos\ngo wtime 10000 btime 10000");
        const Lines lines = fresh.ReadUntil(isBestmove);
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(isBestmove(lines.back())) << Join(lines);
        answers.insert(words(lines.back()).at(1));
        fresh.CloseInput();
        ASSERT_TRUE(fresh.WaitExit().has_value());
    }
    EXPECT_GT(answers.size(), 1u) << Join(Lines(answers.begin(), answers.end()));
    for (const std::string& move : answers) EXPECT_TRUE(LegalMoveTexts(startFEN).count(move)) << move;
}

// Full strength is the plain engine: with UCI_LimitStrength off (whatever UCI_Elo
// says) or at the top level, the same search node for node, the same lines and move.
TEST_F(UciStandard, FullStrengthSearchesAsBefore) {
    const Game setup{startFEN, {"e2e4", "c7c5"}};
    // The lines without their timing fields, which vary from run to run.
    auto searched = [&](const std::string& options) {
        engine.SendLine(options);
        engine.SendLine("ucinewgame");
        engine.SendLine(setup.command());
        engine.SendLine("go depth 6");
        const Lines lines = engine.ReadUntil(isBestmove);
        Lines kept;
        for (const std::string& line : lines) {
            if (line.rfind("info string ", 0) == 0) continue;
            const Lines all = words(line);
            std::string text;
            for (size_t i = 0; i < all.size(); ++i) {
                if ((all[i] == "nps" || all[i] == "time") && i + 1 < all.size()) {
                    ++i;
                    continue;
                }
                text += all[i] + ' ';
            }
            kept.push_back(text);
        }
        return kept;
    };
    const Lines plain = searched("setoption name MultiPV value 1");
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(isBestmove(plain.back())) << Join(plain);
    EXPECT_GT(plain.size(), 6u) << Join(plain);
    const char* const others[] = {
        "setoption name UCI_Elo value 800",
        "setoption name UCI_LimitStrength value false",
        "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 2400",
        "setoption name UCI_Elo value 5000",
    };
    for (const char* options : others) {
        SCOPED_TRACE(options);
        EXPECT_EQ(searched(options), plain);
    }
    expectQuiet();
}

}  // namespace
