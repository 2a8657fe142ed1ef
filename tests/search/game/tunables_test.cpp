// The tuning build's search constants: offered as spin options by their names in
// parameters.h, set and held in range by setoption, read by the search, and back at
// their defaults after a reset. A normal build offers none.
#include <cctype>
#include <string>
#include <vector>

#include "board/parsers.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/game/tunables.h"
#include "search/search_fixture.h"
#include "search/stop.h"
#include "uci/options.h"

namespace {

using searchtest::FromFEN;

std::vector<std::string> setoption(const std::string& name, const std::string& value) {
    return board::SplitFields("setoption name " + name + " value " + value);
}

class TunableTest : public searchtest::SearchTest {
protected:
    void TearDown() override {
        uci::resetOptions();
        searchtest::SearchTest::TearDown();
    }

    // Nodes of a fixed-depth search of each position from empty tables: what the
    // constants change, independent of the machine's speed.
    static uint64_t nodes() {
        static const char* const fens[] = {
            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
            "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        };
        uint64_t total = 0;
        for (const char* fen : fens) {
            search::game::setHashSize(4);
            search::game::newGame();
            search::prepareSearch();
            board::Board b = FromFEN(fen);
            const uint64_t key = b.Hash;
            search::game::setGameKeys(&key, 1);
            search::SearchLimits limits;
            limits.maxDepth = 9;
            const uint64_t before = b.Nodes;
            search::game::Run(b, limits, [](const search::SearchInfo&) {});
            total += b.Nodes - before;
        }
        return total;
    }
};

#ifdef KESTRUM_TUNE

bool offered(const std::string& line) {
    for (const std::string& l : uci::optionLines())
        if (l == line) return true;
    return false;
}

TEST_F(TunableTest, EachConstantIsAnOptionThatTheSearchReads) {
    const auto list = search::game::tunables();
    ASSERT_GE(list.size(), 8u);
    const uint64_t atDefaults = nodes();
    for (const search::game::Tunable& t : list) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(offered(std::string("option name ") + t.name + " type spin default " +
                            std::to_string(t.defaultValue) + " min " + std::to_string(t.min) + " max " +
                            std::to_string(t.max)));
        EXPECT_EQ(*t.value, t.defaultValue);
        EXPECT_LE(t.min, t.defaultValue);
        EXPECT_GE(t.max, t.defaultValue);

        // Far from the default, within range: the search takes another path.
        const int changed = t.defaultValue * 3 <= t.max ? t.defaultValue * 3 : t.min;
        uci::setOption(setoption(t.name, std::to_string(changed)));
        EXPECT_EQ(*t.value, changed);
        EXPECT_NE(nodes(), atDefaults);
        uci::resetOptions();
        EXPECT_EQ(*t.value, t.defaultValue);
    }
    EXPECT_EQ(nodes(), atDefaults);
}

TEST_F(TunableTest, NamesMatchWithoutCaseAndValuesStayInRange) {
    const search::game::Tunable& t = search::game::tunables()[0];
    struct Case {
        std::string name;
        std::string value;
        int expected;
    };
    std::string upper = t.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<Case> cases = {
        {t.name, std::to_string(t.min + 1), t.min + 1},
        {upper, std::to_string(t.max), t.max},
        {t.name, std::to_string(t.max + 1000), t.max},  // held at the maximum
        {t.name, std::to_string(t.min - 1000), t.min},  // held at the minimum
        {t.name, "many", t.min},                        // not a number: unchanged
        {t.name, "", t.min},                            // no value: unchanged
    };
    for (const Case& c : cases) {
        uci::setOption(setoption(c.name, c.value));
        EXPECT_EQ(*t.value, c.expected) << c.name << " " << c.value;
    }
}

#else

TEST_F(TunableTest, ANormalBuildOffersNoSearchConstant) {
    EXPECT_TRUE(search::game::tunables().empty());
    for (const std::string& line : uci::optionLines()) {
        EXPECT_EQ(line.find("Margin"), std::string::npos) << line;
        EXPECT_EQ(line.find("Divisor"), std::string::npos) << line;
    }
    // setoption of one is refused and changes nothing the search reads.
    const uint64_t before = nodes();
    uci::setOption(setoption("razorMargin", "900"));
    EXPECT_EQ(nodes(), before);
}

#endif

}  // namespace
