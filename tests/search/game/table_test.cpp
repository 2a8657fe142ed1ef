// The game search's table: what goes in comes out, deep and recent entries stay,
// hashfull counts this search's entries, and a clear empties it.
#include <gtest/gtest.h>

#include "board/move.h"
#include "search/game/table.h"

namespace {

using namespace search::game;
using search::BoundExact;
using search::BoundLower;

const board::Move someMove = board::NewMove(board::Knight, 6, 21, board::None, board::None, board::QuietMoves);

TEST(GameTable, StoresAndProbes) {
    setHashSize(1);
    newSearchGeneration();
    const uint64_t key = 0x9E3779B97F4A7C15ULL;
    TableEntry entry;
    EXPECT_FALSE(probeTable(key, entry));
    storeTable(key, -31990, 57, 12, BoundLower, someMove);
    ASSERT_TRUE(probeTable(key, entry));
    EXPECT_EQ(entry.score, -31990);
    EXPECT_EQ(entry.eval, 57);
    EXPECT_EQ(entry.depth, 12);
    EXPECT_EQ(entry.bound, BoundLower);
    EXPECT_TRUE(matchesPacked(someMove, entry.move));
    // Another key of the same bucket is not this one's.
    EXPECT_FALSE(probeTable(key ^ 1, entry) && entry.depth == 12 && entry.score == -31990);
    // A store without a move keeps the move it had.
    storeTable(key, 10, 57, 13, BoundExact, board::Move{});
    ASSERT_TRUE(probeTable(key, entry));
    EXPECT_EQ(entry.depth, 13);
    EXPECT_TRUE(matchesPacked(someMove, entry.move));
    clearTable();
    EXPECT_FALSE(probeTable(key, entry));
}

TEST(GameTable, FullBucketsKeepDeepAndRecentEntries) {
    setHashSize(1);
    newSearchGeneration();
    // Keys that all fall into the first bucket: the index is the high half of key * count.
    const uint64_t keys[] = {1, 2, 3, 4, 5, 6};
    const int depths[] = {20, 3, 18, 17, 16, 1};
    for (int i = 0; i < 5; ++i) storeTable(keys[i], i, 0, depths[i], BoundExact, someMove);
    TableEntry entry;
    EXPECT_FALSE(probeTable(keys[1], entry)) << "the shallowest entry made room";
    EXPECT_TRUE(probeTable(keys[0], entry));
    // A later search's entries replace an old deep one before a new shallow one.
    newSearchGeneration();
    newSearchGeneration();
    newSearchGeneration();
    storeTable(keys[5], 0, 0, depths[5], BoundExact, someMove);
    EXPECT_TRUE(probeTable(keys[5], entry));
    int kept = 0;
    for (int i = 0; i < 5; ++i) kept += probeTable(keys[i], entry);
    EXPECT_EQ(kept, 3);
}

TEST(GameTable, HashfullAndSizes) {
    for (int mb : {1, 3, 16}) {
        setHashSize(mb);
        EXPECT_EQ(hashSizeMB(), mb);
        newSearchGeneration();
        EXPECT_EQ(tableHashfull(), 0);
        // Fill about half of the sampled buckets' slots by spreading keys evenly.
        const uint64_t buckets = static_cast<uint64_t>(mb) * 1024 * 1024 / 64;
        for (uint64_t i = 0; i < 250; ++i)
            for (uint64_t s = 0; s < 2; ++s) {
                const uint64_t key = static_cast<uint64_t>(((static_cast<unsigned __int128>(i) << 64) + (1ull << 63)) / buckets) + s;
                storeTable(key, 0, 0, 5, BoundExact, someMove);
            }
        EXPECT_NEAR(tableHashfull(), 500, 10) << mb;
        newSearchGeneration();
        EXPECT_EQ(tableHashfull(), 0) << "entries of an earlier search";
    }
    setHashSize(0);
    EXPECT_EQ(hashSizeMB(), 1);
    setHashSize(defaultHashMB);
}

}  // namespace
