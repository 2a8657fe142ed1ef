// The game search's table: what goes in comes out, deep and recent entries stay,
// hashfull counts this search's entries, and a clear empties it.
#include <gtest/gtest.h>

#include <utility>

#include "board/move.h"
#include "search/game/internal.h"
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
                const uint64_t key =
                    static_cast<uint64_t>(((static_cast<unsigned __int128>(i) << 64) + (1ull << 63)) / buckets) + s;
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

// Mate scores go into the table counted from the node and come out counted from the
// root of the search that reads them, at whatever ply it meets the position.
TEST(GameTable, MateScoresStoredAtOnePlyReadAtAnother) {
    struct Case {
        int score, storePly, readPly, read;
    };
    const Case cases[] = {
        {MateScore - 7, 3, 3, MateScore - 7},    // mates at ply 7, seen from ply 3
        {MateScore - 7, 3, 5, MateScore - 9},    // the same position met two plies later
        {MateScore - 7, 3, 1, MateScore - 5},    // or two plies sooner
        {-MateScore + 4, 2, 6, -MateScore + 8},  // mated
        {-MateScore + 4, 2, 0, -MateScore + 2},
        {MateBound - 1, 4, 9, MateBound - 1},  // no mate: as it is
        {-250, 4, 9, -250},
    };
    setHashSize(1);
    newSearchGeneration();
    uint64_t key = 0x2545F4914F6CDD1DULL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        storeTable(++key, scoreToTable(c.score, c.storePly), 0, 6, search::BoundExact, someMove);
        TableEntry entry;
        ASSERT_TRUE(probeTable(key, entry));
        EXPECT_EQ(scoreFromTable(entry.score, c.readPly), c.read);
    }
}

// Two threads writing one slot at once can leave the check word of one entry with
// the data word of another: that reads as neither key.
TEST(GameTable, ATornEntryReadsAsAMiss) {
    const uint64_t keyA = 0x9E3779B97F4A7C15ULL, keyB = 0xC2B2AE3D27D4EB4FULL;
    const uint64_t dataA = packTableData(packMove(someMove), 120, 40, 9, search::BoundLower, 3);
    const uint64_t dataB = packTableData(0, -35, -20, 4, search::BoundUpper, 3);
    TableSlot slot;
    TableEntry entry;
    slot.check = keyA ^ dataA;
    slot.data = dataA;
    ASSERT_TRUE(readSlot(slot, keyA, entry));
    EXPECT_EQ(entry.score, 120);
    EXPECT_EQ(entry.depth, 9);
    EXPECT_FALSE(readSlot(slot, keyB, entry));
    for (const auto& [check, data] : {std::pair{keyA ^ dataA, dataB}, std::pair{keyB ^ dataB, dataA}}) {
        slot.check = check;
        slot.data = data;
        EXPECT_FALSE(readSlot(slot, keyA, entry));
        EXPECT_FALSE(readSlot(slot, keyB, entry));
    }
    // An empty slot is no entry, even of the key 0.
    slot.check = 0;
    slot.data = 0;
    EXPECT_FALSE(readSlot(slot, 0, entry));
}

}  // namespace
