/*
 * Checks move generation against known leaf counts: for each position in perft.epd, board::Perft
 * must return the count listed for a depth. loadEpd reads the whole file first, then checkAll runs
 * the counts that lie between its two bounds. The two tests split the counts at two million
 * leaves, so quick and slow ones can run apart.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/init.h"
#include "board/parsers.h"
#include "board/perft.h"

namespace {

struct EpdCase {
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;  // depth, leaves
};

std::vector<EpdCase> loadEpd() {
    std::ifstream in(std::string(KESTRUM_TEST_DATA) + "/perft.epd");
    std::vector<EpdCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::stringstream parts(line);
        EpdCase c;
        std::getline(parts, c.fen, ';');
        std::string field;
        while (std::getline(parts, field, ';')) {
            std::stringstream f(field);
            std::string tag;
            uint64_t count;
            f >> tag >> count;
            // The field "D3 8902" becomes {3, 8902}: substr(1) drops the tag's letter before stoi.
            c.counts.emplace_back(std::stoi(tag.substr(1)), count);
        }
        cases.push_back(c);
    }
    return cases;
}

class Perft : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }

    // Runs every count of the file whose leaf total stays within the budget.
    static void checkAll(uint64_t maxLeaves, uint64_t minLeaves) {
        const auto cases = loadEpd();
        // A file that fails to open yields no cases and is caught here.
        ASSERT_GE(cases.size(), 20u);
        int checked = 0;
        for (const auto& c : cases) {
            board::Board b{};
            ASSERT_EQ(b.ParseFEN(c.fen), "") << c.fen;
            for (auto [depth, expected] : c.counts) {
                if (expected > maxLeaves || expected < minLeaves) continue;
                EXPECT_EQ(board::Perft(b, depth), expected) << c.fen << " depth " << depth;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }
};

TEST_F(Perft, EveryPositionAtShallowDepths) { checkAll(2'000'000, 0); }

// Both bounds are inclusive, so starting one above the other test's cap runs no count twice.
TEST_F(Perft, DeepEveryCount) { checkAll(UINT64_MAX, 2'000'001); }

}  // namespace
