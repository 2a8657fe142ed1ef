// EvalFile in the standard dialect, driven over pipes: a network file plays, a bad
// file is refused aloud and changes nothing, and the hand-written evaluation can
// be chosen back.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"
#include "evaluation/network/test_network.h"

namespace {

using uci_test::EngineProcess;
using Lines = std::vector<std::string>;

class EvalFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        network_ = testing::TempDir() + "kestrum-evalfile-test.knet";
        broken_ = testing::TempDir() + "kestrum-evalfile-broken.knet";
        nettest::writeFile(network_, nettest::networkFile(61));
        std::vector<uint8_t> bytes = nettest::networkFile(61);
        bytes[bytes.size() / 2] ^= 0x40;
        nettest::writeFile(broken_, bytes);
        engine_.SendLine("uci");
        engine_.ReadUntil([](const std::string& l) { return l == "uciok"; });
    }
    void TearDown() override {
        std::remove(network_.c_str());
        std::remove(broken_.c_str());
    }

    // The reply to a setoption, up to the isready after it.
    Lines set(const std::string& value) {
        engine_.SendLine("setoption name EvalFile value " + value);
        engine_.SendLine("isready");
        Lines lines = engine_.ReadUntil([](const std::string& l) { return l == "readyok"; });
        lines.pop_back();
        return lines;
    }

    // The nodes and score of a fixed-depth search of a middlegame, on a fresh table.
    std::string search() {
        engine_.SendLine("ucinewgame");
        engine_.SendLine("position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
        engine_.SendLine("go depth 6");
        const Lines lines = engine_.ReadUntil([](const std::string& l) { return l.rfind("bestmove", 0) == 0; });
        static const std::regex last(R"(info depth 6 .*score (cp -?\d+) nodes (\d+) .*)");
        std::string found;
        std::smatch m;
        for (const std::string& l : lines)
            if (std::regex_match(l, m, last)) found = m[1].str() + " nodes " + m[2].str();
        EXPECT_FALSE(found.empty()) << "no depth 6 line";
        return found;
    }

    EngineProcess engine_{KESTRUM_BINARY, "--standard-uci"};
    std::string network_, broken_;
};

TEST_F(EvalFileTest, NetworkFilePlaysBadFilesAreRefusedAndTheHandWrittenOneComesBack) {
    EXPECT_EQ(set("<hand-written>"), Lines{"info string EvalFile: the hand-written evaluation"});
    const std::string handWritten = search();

    EXPECT_EQ(set(network_), Lines{"info string EvalFile: the network of " + network_});
    const std::string withNetwork = search();
    EXPECT_NE(withNetwork, handWritten);

    // Refused, each with its reason; the network stays in play.
    const struct {
        std::string value;
        std::string reason;
    } bad[] = {
        {"/nonexistent/kestrum.knet", "cannot open /nonexistent/kestrum.knet"},
        {"", "no file named: give <built-in>, <hand-written> or a network file's path"},
        {broken_, "checksum"},
        {KESTRUM_TEST_DATA "/perft.epd", "not a Kestrum network file"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.value);
        const Lines reply = set(b.value);
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_NE(reply[0].find("info string EvalFile: "), std::string::npos) << reply[0];
        EXPECT_NE(reply[0].find(b.reason), std::string::npos) << reply[0];
        EXPECT_NE(reply[0].find("; keeping the network of " + network_), std::string::npos) << reply[0];
        EXPECT_EQ(search(), withNetwork);
    }

    EXPECT_EQ(set("<hand-written>"), Lines{"info string EvalFile: the hand-written evaluation"});
    EXPECT_EQ(search(), handWritten);
    // The default: the built-in network, or without one the hand-written evaluation.
    EXPECT_EQ(set(network_).size(), 1u);
    const Lines builtIn = set("<built-in>");
    ASSERT_EQ(builtIn.size(), 1u);
    if (builtIn[0] == "info string EvalFile: the built-in network") {
        EXPECT_NE(search(), handWritten);
    } else {
        EXPECT_EQ(builtIn[0], "info string EvalFile: the hand-written evaluation (no network is built in)");
        EXPECT_EQ(search(), handWritten);
    }
}

}  // namespace
