// After a standard-dialect search the worker resets only the search that ran: the
// game search keeps the engine's own table as it was, the engine's own search
// empties it (a new generation of its slots).
#include <gtest/gtest.h>

#include "board/init.h"
#include "board/parsers.h"
#include "search/game/search.h"
#include "search/stop.h"
#include "search/transpositionTable.h"
#include "test_support.h"
#include "uci/standardPosition.h"
#include "uci/uci.h"
#include "uci/worker.h"

namespace {

TEST(WorkerReset, OnlyTheSearchThatRanIsReset) {
    board::InitBoard();
    struct Case {
        const char* name;
        bool gameSearch;
        bool engineTableEmptied;
    };
    const Case cases[] = {
        {"the game search", true, false},
        {"the engine's own search", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uci::handleStandardPosition(board::SplitFields("position startpos moves e2e4 e7e5"));
        search::game::setGameKeys(&uci::boardUCI.Hash, 1);
        uci::PlannedSearch planned;
        planned.limits.maxDepth = 5;
        planned.strength.gameSearch = c.gameSearch;
        const uint8_t generation = search::ttGeneration;
        uci_test::StdoutCapture capture;
        search::prepareSearch();
        uci::startStandardSearch(planned);
        uci::waitForSearch();
        const std::vector<std::string> lines = capture.Finish();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
        EXPECT_EQ(search::ttGeneration != generation, c.engineTableEmptied);
        EXPECT_FALSE(search::Stopped.load());
        EXPECT_EQ(search::StopTime.load(), -1);
    }
}

}  // namespace
