// Repetitions in the game search's tree, on a thread's line of keys: of a position
// after the root, of the root, of the game before the root, with an en passant
// square in the key, and across a null move.
#include <memory>
#include <vector>

#include "search/game/internal.h"
#include "search/search_fixture.h"

namespace {

using namespace search::game;
using searchtest::FromFEN;

const board::Move aMove =
    board::NewMove(board::Knight, board::G1, board::F3, board::None, board::None, board::QuietMoves);

class GameRepetition : public searchtest::SearchTest {
protected:
    void SetUp() override {
        searchtest::SearchTest::SetUp();
        t = std::make_unique<Thread>();
        b = FromFEN("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    }

    // game: the keys before the root and the root's own last; line: one key per ply
    // from ply 1. Every move of the line is a real one unless nullAt names its ply.
    bool repeats(const std::vector<uint64_t>& game, const std::vector<uint64_t>& line, int nullAt = -1) {
        int n = 0;
        for (uint64_t k : game) t->keys[n++] = k;
        t->rootKeyIndex = n - 1;
        for (uint64_t k : line) t->keys[n++] = k;
        const int ply = static_cast<int>(line.size());
        for (int q = 0; q <= ply; ++q) t->stack[q + 2].move = q == nullAt ? board::Move{} : aMove;
        b.HalfmoveClock = static_cast<uint8_t>(n - 1);
        return isRepetition(*t, b, ply);
    }

    std::unique_ptr<Thread> t;
    board::Board b;
};

TEST_F(GameRepetition, ByCase) {
    // Keys: R is the root's, P and Q others, 1..9 positions that occur once.
    const uint64_t R = 100, P = 200, Q = 300;
    struct Case {
        const char* name;
        std::vector<uint64_t> game, line;
        int nullAt;
        bool draw;
    };
    const Case cases[] = {
        {"a position of the line once again", {1, R}, {P, 2, 3, 4, P}, -1, true},
        {"too soon to repeat", {1, R}, {P, 2, P}, -1, false},
        {"the root once again: a second occurrence only", {1, 2, 3, R}, {4, 5, 6, R}, -1, false},
        {"the root, which the game held before: a third", {R, 1, 2, 3, R}, {4, 5, 6, R}, -1, true},
        {"a position of the game once before the root", {Q, 1, 2, 3, R}, {4, 5, 6, Q}, -1, false},
        {"a position of the game twice before the root", {Q, 1, Q, 2, 3, 4, 5, R}, {6, 7, Q}, -1, true},
        {"not across a null move", {1, R}, {P, 2, 3, 4, P}, 2, false},
        {"after the null move, as ever", {1, R}, {6, P, 2, 3, 4, P}, 1, true},
        {"a null move at the root's first ply", {Q, 1, Q, 2, 3, 4, 5, R}, {6, 7, Q}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repeats(c.game, c.line, c.nullAt), c.draw);
    }
    // Past the last irreversible move nothing repeats.
    repeats({1, R}, {P, 2, 3, 4, P});
    b.HalfmoveClock = 3;
    EXPECT_FALSE(isRepetition(*t, b, 5));
}

// The key leaves out an en passant square that no pawn can take on: the position is
// the same as without it. One that a pawn can take on makes another position.
TEST_F(GameRepetition, EnPassantSquareInTheKey) {
    const board::Board plain = FromFEN("4k3/8/8/8/4P3/8/8/4K1N1 b - - 0 1");
    const board::Board idle = FromFEN("4k3/8/8/8/4P3/8/8/4K1N1 b - e3 0 1");
    EXPECT_EQ(idle.RepetitionKey(), plain.RepetitionKey());
    const board::Board takerPlain = FromFEN("4k3/8/8/8/3pP3/8/8/4K1N1 b - - 0 1");
    const board::Board taker = FromFEN("4k3/8/8/8/3pP3/8/8/4K1N1 b - e3 0 1");
    EXPECT_NE(taker.RepetitionKey(), takerPlain.RepetitionKey());
    // In the line: after e2e4 with no pawn beside it, the knights' dance comes back
    // to the same position; with a pawn that could take, the first is another one.
    EXPECT_TRUE(repeats({1, 2}, {idle.RepetitionKey(), 3, 4, 5, plain.RepetitionKey()}));
    EXPECT_FALSE(repeats({1, 2}, {taker.RepetitionKey(), 3, 4, 5, takerPlain.RepetitionKey()}));
}

}  // namespace
