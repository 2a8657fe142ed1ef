/*
 * Exercises the transposition table by storing entries with recordHash and reading them back
 * through probeHash, the two readers, hashfull and the raw slot. The table is state shared by the
 * tests, so the table-driven cases clear it before each row, and the first test relies on finding
 * it empty. Position keys pick a slot in such a way that key and key + ttSize share one, which is
 * how collisions are produced.
 */
#include <cstring>

#include "search/transpositionTable.h"
#include "search_fixture.h"

using namespace board;
using namespace search;

namespace {

class TTTest : public searchtest::SearchTest {};

constexpr uint64_t key = 0x123456789ABCDEFULL;
const Move stored = NewMove(Knight, G1, F3, None, None, QuietMoves);
const Move untouched = NewMove(Pawn, A2, A3, None, None, QuietMoves);

// Looks at whatever occupies the slot without comparing keys, so it also notices an entry left by
// another position.
bool slotIsZero(uint64_t hash) {
    const TranspositionTable& slot = ttSlot(hash);
    return slot.Hash == 0 && slot.Age == 0 && slot.Depth == 0 && slot.Flag == 0 && slot.Value == 0 &&
           slot.BestMove.Value == 0;
}

}  // namespace

TEST_F(TTTest, EmptyTable) {
    Move move{};
    EXPECT_EQ(probeHash(key, -100, 100, 0, move, 0), NoHashEntry);
    EXPECT_EQ(move.Value, 0u);
    EXPECT_EQ(GetBestMove(key).Value, 0u);
    // An empty slot reads as TTExact, so the flag alone cannot tell it from a stored exact score.
    EXPECT_EQ(GetFlagScore(key), TTExact);
    // Hash 0 matches an empty slot: an exact 0 at depth 0, and the empty move when too shallow.
    EXPECT_EQ(probeHash(0, -100, 100, 0, move, 0), 0);
    // Starting from a real move shows that the probe itself writes the empty move.
    move = untouched;
    EXPECT_EQ(probeHash(0, -100, 100, 1, move, 0), NoHashEntry);
    EXPECT_EQ(move.Value, 0u);
}

TEST_F(TTTest, ProbeRules) {
    struct Case {
        const char* name;
        uint64_t probeKey;
        uint8_t slotAge, slotDepth, flag;
        int16_t value;
        int16_t alpha, beta;
        uint8_t depth, age;
        int16_t expected;
        // True where key and clock are accepted but the entry cannot settle the search: it is too
        // shallow or its bound does not decide. The stored move is then still handed out for move
        // ordering. With window -100..100, an upper bound of -99 decides nothing, while -300
        // returns alpha, -100. An exact 500 comes back unclamped.
        bool handsMove;
    } cases[] = {
        {"other key", key + 1, 0, 5, TTExact, 50, -100, 100, 3, 0, NoHashEntry, false},
        {"older clock", key, 3, 5, TTExact, 50, -100, 100, 3, 4, NoHashEntry, false},
        {"newer clock", key, 5, 5, TTExact, 50, -100, 100, 3, 4, 50, false},
        {"too shallow", key, 0, 2, TTExact, 50, -100, 100, 3, 0, NoHashEntry, true},
        {"exact", key, 0, 3, TTExact, 50, -100, 100, 3, 0, 50, false},
        {"exact outside window", key, 0, 3, TTExact, 500, -100, 100, 3, 0, 500, false},
        {"upper above alpha", key, 0, 3, TTUpperBound, -99, -100, 100, 3, 0, NoHashEntry, true},
        {"upper at alpha", key, 0, 3, TTUpperBound, -100, -100, 100, 3, 0, -100, false},
        {"upper below alpha", key, 0, 3, TTUpperBound, -300, -100, 100, 3, 0, -100, false},
        {"lower below beta", key, 0, 3, TTLowerBound, 99, -100, 100, 3, 0, NoHashEntry, true},
        {"lower at beta", key, 0, 3, TTLowerBound, 100, -100, 100, 3, 0, 100, false},
        {"lower above beta", key, 0, 9, TTLowerBound, 400, -100, 100, 3, 0, 100, false},
    };
    for (const auto& c : cases) {
        // Without this, earlier rows would interfere: the depth 2 store of "too shallow" would
        // lose to a depth 5 entry already there.
        clearTranspositionTable();
        recordHash(key, c.value, c.slotDepth, c.flag, stored, c.slotAge);
        Move move = untouched;
        EXPECT_EQ(probeHash(c.probeKey, c.alpha, c.beta, c.depth, move, c.age), c.expected) << c.name;
        EXPECT_TRUE(move.SameMove(c.handsMove ? stored : untouched)) << c.name;
    }
}

TEST_F(TTTest, ReplacementRules) {
    const uint64_t other = key + ttSize;  // same slot, another position
    const Move second = NewMove(Pawn, E2, E4, None, None, DoublePawnPush);
    struct Store {
        uint64_t hash;
        uint8_t depth, age;
    };
    struct Case {
        const char* name;
        Store first, second;
        // In these rows a store wins only if neither its depth nor its clock is below the slot's.
        // Depth 8 at clock 9 loses to depth 2 at clock 10, and depth 4 at clock 12 loses to depth
        // 5 at clock 10.
        bool replaced;
    } cases[] = {
        {"same position, shallower", {key, 5, 10}, {key, 4, 10}, false},
        {"same position, equal depth and clock", {key, 5, 10}, {key, 5, 10}, true},
        {"same position, deeper", {key, 5, 10}, {key, 6, 10}, true},
        {"lower clock, shallower slot of another position", {key, 2, 10}, {other, 8, 9}, false},
        {"higher clock, another position", {key, 5, 10}, {other, 5, 11}, true},
        {"another position, shallower", {key, 5, 10}, {other, 4, 12}, false},
    };
    for (const auto& c : cases) {
        clearTranspositionTable();
        recordHash(c.first.hash, 11, c.first.depth, TTLowerBound, stored, c.first.age);
        recordHash(c.second.hash, 22, c.second.depth, TTUpperBound, second, c.second.age);
        const TranspositionTable& slot = ttSlot(key);
        // The values 11 and 22 tell which store won; the checks below then show that the slot
        // holds that store whole, not a mix of both.
        const bool replaced = slot.Value == 22;
        EXPECT_EQ(replaced, c.replaced) << c.name;
        const Store& expect = c.replaced ? c.second : c.first;
        EXPECT_EQ(slot.Hash, expect.hash) << c.name;
        EXPECT_EQ(slot.Depth, expect.depth) << c.name;
        EXPECT_EQ(slot.Age, expect.age) << c.name;
        EXPECT_EQ(slot.Flag, c.replaced ? TTUpperBound : TTLowerBound) << c.name;
        EXPECT_TRUE(slot.BestMove.SameMove(c.replaced ? second : stored)) << c.name;
    }
}

TEST_F(TTTest, ReadersIgnoreTheKey) {
    const uint64_t other = key + ttSize;
    recordHash(other, 7, 3, TTLowerBound, stored, 0);
    EXPECT_TRUE(GetBestMove(key).SameMove(stored));
    EXPECT_EQ(GetFlagScore(key), TTLowerBound);
    // The probe does compare keys.
    Move move{};
    EXPECT_EQ(probeHash(key, -100, 100, 1, move, 0), NoHashEntry);
    EXPECT_EQ(move.Value, 0u);
}

TEST_F(TTTest, ValueKeptExactlyAndClearEmpties) {
    Move scored = stored;
    scored.SetScore(200);
    recordHash(key, -32650, 4, TTExact, scored, 0);  // a mate score is not adjusted
    Move move{};
    EXPECT_EQ(probeHash(key, -100, 100, 4, move, 0), -32650);
    // Compares the whole Value, so the score set inside the move must survive the store as well.
    EXPECT_EQ(GetBestMove(key).Value, scored.Value);
    clearTranspositionTable();
    EXPECT_TRUE(slotIsZero(key));
}

TEST_F(TTTest, ClearedSlotsStayEmptyThroughManyClears) {
    // Clearing steps a counter; slots written before must never come back, also
    // when the counter comes round again.
    recordHash(key, 55, 9, TTLowerBound, stored, 3);
    for (int clears = 1; clears <= 600; ++clears) {
        clearTranspositionTable();
        ASSERT_TRUE(slotIsZero(key)) << clears;
        Move move{};
        ASSERT_EQ(probeHash(key, -100, 100, 0, move, 0), NoHashEntry) << clears;
    }
    // A slot read as empty is replaced like an empty one, even by a shallower store.
    recordHash(key, 11, 0, TTExact, untouched, 0);
    // The old entry had depth 9 and clock 3. Had it still counted, this store at depth 0 and clock
    // 0 would have lost.
    EXPECT_TRUE(GetBestMove(key).SameMove(untouched));
}

TEST_F(TTTest, HashfullCountsTheFirstThousandSlotsOfThisSearch) {
    EXPECT_EQ(hashfull(), 0);
    // Keys 0..n-1 land in slots 0..n-1; keys past the sample do not count.
    for (uint64_t i = 0; i < 250; ++i) recordHash(i, 0, 1, TTExact, stored, 0);
    recordHash(1000, 0, 1, TTExact, stored, 0);
    // The last slot of the table; with slot 1000 above, it probes both ends of the range outside
    // the sample.
    recordHash(ttSize - 1, 0, 1, TTExact, stored, 0);
    EXPECT_EQ(hashfull(), 250);
    for (uint64_t i = 250; i < 1000; ++i) recordHash(i, 0, 1, TTExact, stored, 0);
    EXPECT_EQ(hashfull(), 1000);
    // The slots of the search before no longer count.
    clearTranspositionTable();
    EXPECT_EQ(hashfull(), 0);
    // Lands in slot 7, so the count goes by slot and not by the size of the key.
    recordHash(ttSize + 7, 0, 1, TTExact, stored, 0);
    EXPECT_EQ(hashfull(), 1);
}
