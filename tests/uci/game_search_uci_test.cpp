// The standard dialect at full strength plays with the game search: what an
// interface sees of it through the real binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/parsers.h"
#include "engine_process.h"

namespace {

using uci_test::EngineProcess;

using Lines = std::vector<std::string>;

Lines searchLines(EngineProcess& engine, const std::string& position, const std::string& go) {
    EXPECT_TRUE(engine.SendLine(position));
    EXPECT_TRUE(engine.SendLine(go));
    return engine.ReadUntil([](const std::string& line) { return line.rfind("bestmove", 0) == 0; });
}

std::string field(const std::string& line, const std::string& key) {
    const auto words = board::SplitFields(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key) return std::string(words[i + 1]);
    return "";
}

Lines infoLines(const Lines& lines) {
    Lines infos;
    for (const std::string& line : lines)
        if (line.rfind("info depth", 0) == 0) infos.push_back(line);
    return infos;
}

// A mate proven at two depths ends a clock search; an analysis search still goes as
// deep as it is told.
TEST(GameSearchUci, FoundMateEndsOnlyAClockSearch) {
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    const std::string mateInOne = "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
    Lines lines = searchLines(engine, mateInOne, "go wtime 600000 btime 600000 winc 10000 binc 10000");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove d1d8");
    Lines infos = infoLines(lines);
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(field(infos.back(), "depth"), "2") << infos.back();
    for (const std::string& info : infos) EXPECT_EQ(field(info, "mate"), "1") << info;

    lines = searchLines(engine, mateInOne, "go depth 7");
    infos = infoLines(lines);
    ASSERT_EQ(infos.size(), 7u);
    EXPECT_EQ(field(infos.back(), "depth"), "7");
    EXPECT_EQ(lines.back(), "bestmove d1d8");
}

TEST(GameSearchUci, DepthLinesAndTheTable) {
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    const std::string middlegame = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
    // go depth N: N plies of the game search, one line each, every line complete.
    ASSERT_TRUE(engine.SendLine("setoption name Hash value 1"));
    Lines infos = infoLines(searchLines(engine, middlegame, "go depth 12"));
    ASSERT_EQ(infos.size(), 12u);
    for (size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(field(infos[i], "depth"), std::to_string(i + 1));
        EXPECT_GE(std::stoi(field(infos[i], "seldepth")), static_cast<int>(i + 1)) << infos[i];
        EXPECT_NE(infos[i].find(" pv "), std::string::npos);
    }
    // A 1 MB table is well used by then; a cleared one starts again from nothing.
    const int full = std::stoi(field(infos.back(), "hashfull"));
    EXPECT_GT(full, 50);
    EXPECT_LE(full, 1000);
    ASSERT_TRUE(engine.SendLine("setoption name Clear Hash"));
    infos = infoLines(searchLines(engine, middlegame, "go depth 1"));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_LT(std::stoi(field(infos.back(), "hashfull")), 20);

    // Three lines a depth, numbered, each with its own first move.
    ASSERT_TRUE(engine.SendLine("setoption name MultiPV value 3"));
    infos = infoLines(searchLines(engine, middlegame, "go depth 6"));
    ASSERT_EQ(infos.size(), 18u);
    for (size_t depth = 0; depth < 6; ++depth) {
        std::vector<std::string> firsts;
        for (size_t k = 0; k < 3; ++k) {
            const std::string& line = infos[depth * 3 + k];
            EXPECT_EQ(field(line, "multipv"), std::to_string(k + 1)) << line;
            firsts.push_back(field(line, "pv"));
        }
        EXPECT_NE(firsts[0], firsts[1]);
        EXPECT_NE(firsts[1], firsts[2]);
        EXPECT_NE(firsts[0], firsts[2]);
    }
}

// UCI_ShowWDL: per mille chances that add up, for the side to move, after the score.
TEST(GameSearchUci, WinDrawLossOnRequest) {
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    const std::string queenUp = "position fen 4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1";
    Lines infos = infoLines(searchLines(engine, queenUp, "go depth 3"));
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().find(" wdl "), std::string::npos);
    ASSERT_TRUE(engine.SendLine("setoption name UCI_ShowWDL value true"));
    struct Case {
        std::string position;
        bool ahead;  // the side to move is far ahead (else far behind)
    };
    for (const Case& c : {Case{queenUp, true}, Case{"position fen 4k3/8/8/8/8/8/3Q4/4K3 b - - 0 1", false},
                          Case{"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", true}}) {
        infos = infoLines(searchLines(engine, c.position, "go depth 4"));
        ASSERT_FALSE(infos.empty());
        for (const std::string& line : infos) {
            const auto words = board::SplitFields(line);
            size_t at = 0;
            while (at < words.size() && words[at] != "wdl") ++at;
            ASSERT_LT(at + 3, words.size()) << line;
            EXPECT_EQ(words[at - 3], "score") << "wdl follows the score: " << line;
            const int win = std::stoi(std::string(words[at + 1])), draw = std::stoi(std::string(words[at + 2])),
                      loss = std::stoi(std::string(words[at + 3]));
            EXPECT_EQ(win + draw + loss, 1000) << line;
            EXPECT_GT(c.ahead ? win : loss, 900) << line;
        }
    }
}

// At a level the line of the move played is reported again at the end: with its
// chances too, as every other line.
TEST(GameSearchUci, WinDrawLossAtALevel) {
    EngineProcess engine(KESTRUM_BINARY, "--standard-uci");
    for (const char* line : {"setoption name UCI_ShowWDL value true", "setoption name UCI_LimitStrength value true",
                             "setoption name UCI_Elo value 1200"})
        ASSERT_TRUE(engine.SendLine(line));
    for (int i = 0; i < 4; ++i) {
        const Lines infos = infoLines(searchLines(engine, "position startpos moves e2e4", "go depth 4"));
        ASSERT_FALSE(infos.empty());
        for (const std::string& info : infos) EXPECT_NE(info.find(" wdl "), std::string::npos) << info;
    }
}

}  // namespace
