/*
 * Checks how moves are ordered before they are searched: the 8-bit score given to each kind of
 * move, the pick that brings the best remaining move forward, and the killer, counter and history
 * tables that feed the scores of quiet moves. The score tests build a position from FEN, generate
 * its moves, score the list and read the result back. Those tables are global, so the loops whose
 * cases write to them clear them first. A score travels inside its move, so the table tests also
 * check that stored moves carry score 0 and that lookups disregard it.
 */
#include "search/scoreMoves.h"
#include "search_fixture.h"

using namespace board;
using namespace search;
using searchtest::FromFEN;

namespace {

class SearchOrdering : public searchtest::SearchTest {};

// The setups below plant this move in the tables, so apart from its score it has to equal the
// generated g1f3.
const Move knightF3 = NewMove(Knight, G1, F3, None, None, QuietMoves);

// The score that scoreMoves gives the move with the given text.
int scoreOf(Board& b, const std::string& text, Move hashMove) {
    MoveList moves;
    // The list has to be pseudo-legal: the illegal capture case looks up a move that a legal list
    // would leave out.
    b.GeneratePseudoMoves(moves);
    scoreMoves(b, moves, hashMove);
    for (int i = 0; i < moves.Index; ++i)
        if (moves.List[i].MoveToString() == text) return moves.List[i].GetScore();
    ADD_FAILURE() << "no move " << text;
    // ADD_FAILURE does not end the test, so a value is still needed; -1 lies outside the 0 to 255
    // that a score can take.
    return -1;
}

Move withScore(Move m, uint8_t score) {
    m.SetScore(score);
    return m;
}

}  // namespace

// Hash move 255, promotions 254 down to 251 with the knight first, winning captures 244 plus the
// gain in pawns, even captures 244, killers 244 and 243, counter move 242, and other quiet moves 2
// plus their history. Losing captures get 1 and illegal ones 0, below a plain quiet move. Pawn
// takes loose knight is 244 + 3 = 247; king takes loose queen is 244 + 9 = 253, level with a
// bishop promotion.
TEST_F(SearchOrdering, ScoreBands) {
    using Setup = void (*)(Board&);
    // Lambdas without captures convert to this plain function pointer, so a setup can reach only
    // globals and the board it is handed.
    const Setup nothing = [](Board&) {};
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        const char* hashMove;  // "" for none
        Setup setup;
        // The sum is kept in 8 bits: history 242 gives 244, level with killer slot 0, while 254
        // gives 2 + 254 = 256, which is stored as 0. En passant counts as winning nothing, hence
        // 244 with no recapture and 1 when the c7 pawn can retake.
        int score;
    } cases[] = {
        {"knight promotion", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "", nothing, 254},
        {"bishop promotion", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8b", "", nothing, 253},
        {"rook promotion", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8r", "", nothing, 252},
        {"queen promotion", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "", nothing, 251},
        {"capture-promotion to queen", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "", nothing, 251},
        {"capture-promotion to knight", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", "", nothing, 254},
        {"winning capture +3", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", "", nothing, 247},
        {"winning capture +9", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2", "", nothing, 253},
        {"even capture", "3r3k/3r4/8/8/8/8/3R4/4K3 w - - 0 1", "d2d7", "", nothing, 244},
        {"losing capture", "4k3/8/3p4/4p3/8/8/8/4QK2 w - - 0 1", "e1e5", "", nothing, 1},
        {"illegal capture", "4r2k/8/8/8/8/8/1n2R3/4K3 w - - 0 1", "e2b2", "", nothing, 0},
        {"en passant, even", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "", nothing, 244},
        {"en passant, losing", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "", nothing, 1},
        {"hash move beats a capture band", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", "e4d5", nothing, 255},
        {"hash move, quiet", StartFEN, "g1f3", "g1f3", nothing, 255},
        {"plain quiet move", StartFEN, "g1f3", "", nothing, 2},
        {"killer slot 0", StartFEN, "g1f3", "", [](Board&) { killerMoves[0][0] = knightF3; }, 244},
        {"killer slot 1", StartFEN, "g1f3", "", [](Board&) { killerMoves[0][1] = knightF3; }, 243},
        {"counter move", StartFEN, "g1f3", "", [](Board&) { counterMoves[White][Knight][F3] = knightF3; }, 242},
        {"killer before counter", StartFEN, "g1f3", "",
         [](Board&) {
             // Slot 1 is the closest contest, 243 against the counter move's 242; the result shows
             // that the higher band is used and the two are not added.
             killerMoves[0][1] = knightF3;
             counterMoves[White][Knight][F3] = knightF3;
         },
         243},
        {"counter of the other colour", StartFEN, "g1f3", "",
         [](Board&) { counterMoves[Black][Knight][F3] = knightF3; }, 2},
        {"history", StartFEN, "g1f3", "", [](Board&) { historyMoves[White][Knight][F3] = 10; }, 12},
        {"history 242 reaches the killer band", StartFEN, "g1f3", "",
         [](Board&) { historyMoves[White][Knight][F3] = 242; }, 244},
        {"history 254 wraps to 0", StartFEN, "g1f3", "", [](Board&) { historyMoves[White][Knight][F3] = 254; }, 0},
        {"history 255 wraps to 1", StartFEN, "g1f3", "", [](Board&) { historyMoves[White][Knight][F3] = 255; }, 1},
        {"killer of another ply", StartFEN, "g1f3", "", [](Board&) { killerMoves[1][0] = knightF3; }, 2},
        {"no killers from ply 12 on", StartFEN, "g1f3", "",
         [](Board& b) {
             b.Ply = 12;
             // Row 11 is the last one. Filling it shows that ply 12 is not clamped to it, which
             // would give 244; the score stays 2 + 5 = 7.
             killerMoves[11][0] = knightF3;
             historyMoves[White][Knight][F3] = 5;
         },
         7},
        {"killer at ply 11", StartFEN, "g1f3", "",
         [](Board& b) {
             b.Ply = 11;
             killerMoves[11][0] = knightF3;
         },
         244},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        Board b = FromFEN(c.fen);
        c.setup(b);
        Move hash{};
        if (*c.hashMove) hash = withScore(searchtest::Find(b, c.hashMove), 77);  // the table's copy may carry any score
        // Taken after the setup and the hash move lookup, so that a difference can come only from
        // scoring.
        const uint64_t hashBefore = b.Hash;
        const Bitboard occupiedBefore = b.occupied;
        EXPECT_EQ(scoreOf(b, c.move, hash), c.score) << c.name;
        EXPECT_EQ(b.Hash, hashBefore) << c.name;
        EXPECT_EQ(b.occupied, occupiedBefore) << c.name;
    }
}

// The tens digit comes from the victim (pawn 1, knight 2, rook 4, queen 5, king 6) and the units
// from the attacker (pawn 5, knight 4, bishop 3, queen 1, king 0). Pawn takes queen is 50 + 5 =
// 55. With no moving piece the score is 0 whatever the victim, and with no victim only the units
// remain.
TEST_F(SearchOrdering, ScoreCapturesUsesMvvLva) {
    struct Case {
        Piece captured, moving;
        int score;
    } cases[] = {
        {None, Pawn, 5}, {None, King, 0}, {Pawn, Pawn, 15}, {Pawn, King, 10},  {Knight, Bishop, 23},
        {Rook, Knight, 44}, {Queen, Pawn, 55}, {Queen, King, 50}, {King, Pawn, 65}, {Bishop, None, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getMVV_LVA(NewMove(c.moving, A1, B2, c.captured, None, Capture)), c.score)
            << int(c.captured) << " by " << int(c.moving);

    // Pawn and queen may both take the rook; the en passant capture scores 5.
    Board b = FromFEN("4k3/8/8/2r1pP2/1P6/8/8/2Q1K3 w - e6 0 1");
    MoveList moves;
    b.GeneratePseudoCaptures(moves);
    scoreCaptures(moves);
    std::vector<std::pair<std::string, int>> got;
    for (int i = 0; i < moves.Index; ++i) got.emplace_back(moves.List[i].MoveToString(), moves.List[i].GetScore());
    // The list is compared in generation order, since scoring does not sort: the en passant
    // capture with 5 still stands before the queen's capture with 41.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"b4c5", 45}, {"f5e6", 5}, {"c1c5", 41}}));
}

TEST_F(SearchOrdering, PickTakesBestFirstTiesToTheFront) {
    struct Case {
        const char* name;
        std::vector<int> scores;
        std::vector<int> order;  // original positions in the order searched
    } cases[] = {
        {"all zero keeps list order", {0, 0, 0, 0}, {0, 1, 2, 3}},
        {"highest first", {3, 9, 1}, {1, 0, 2}},
        // After 9a is taken the list is 9a 5 9b 3: 9b comes next, then 5 (now at position 2).
        {"tie goes to the front, swap reorders", {5, 9, 9, 3}, {1, 2, 0, 3}},
        {"illegal capture (0) after a losing one (1)", {0, 1, 0}, {1, 0, 2}},
        {"zeros after the swap keep their new order", {0, 0, 7, 0}, {2, 1, 0, 3}},
    };
    for (const auto& c : cases) {
        MoveList moves;
        // The From square records the original position, so moves with equal scores can still be
        // told apart after swaps.
        for (size_t i = 0; i < c.scores.size(); ++i)
            moves.Push(withScore(NewMove(Knight, static_cast<Square>(i), H8, None, None, QuietMoves),
                                 static_cast<uint8_t>(c.scores[i])));
        std::vector<int> order;
        for (int k = 0; k < moves.Index; ++k) {
            // The k-th call puts the best move of positions k and up at k by a swap, so k has to
            // rise from 0 and entry k may be read only after its call.
            pickMove(moves, k);
            order.push_back(moves.List[k].From());
        }
        EXPECT_EQ(order, c.order) << c.name;
    }
}

// A save adds depth squared only while the counter is below 200: 199 with depth 8 becomes 263,
// kept as 7 in 8 bits, while 200 and 225 stay as they are. Depth 16 adds 256, which leaves 0.
TEST_F(SearchOrdering, HistoryCounters) {
    struct Case {
        int start, depth, result;
    } cases[] = {
        {0, 15, 225}, {225, 15, 225}, {199, 8, 7}, {200, 20, 200}, {0, 16, 0}, {10, 3, 19}, {150, 7, 199}, {0, 1, 1},
    };
    for (const auto& c : cases) {
        clearSearchTables();
        historyMoves[Black][Rook][D4] = static_cast<uint8_t>(c.start);
        const Move rook = NewMove(Rook, D8, D4, None, None, QuietMoves);
        saveHistoryMove(Black, rook, static_cast<uint8_t>(c.depth));
        EXPECT_EQ(getHistoryMove(Black, rook), c.result) << c.start << " + " << c.depth << "^2";
        EXPECT_EQ(getHistoryMove(White, rook), 0);
    }
}

// A new killer enters slot 0 and pushes the old one to slot 1. isKillerMove answers 2 for slot 0,
// 1 for slot 1 and 0 for neither.
TEST_F(SearchOrdering, KillerSlots) {
    const Move a = NewMove(Knight, B1, C3, None, None, QuietMoves);
    const Move b = NewMove(Bishop, F1, C4, None, None, QuietMoves);
    const Move c = NewMove(Pawn, E7, E8, None, Queen, Promotion);
    saveKillerMove(3, withScore(a, 99));
    EXPECT_EQ(killerMoves[3][0].Value, a.Value);  // stored with score 0
    saveKillerMove(3, b);
    saveKillerMove(3, a);  // already slot 1: nothing moves
    saveKillerMove(3, b);  // already slot 0: nothing moves
    EXPECT_EQ(isKillerMove(3, b), 2);
    EXPECT_EQ(isKillerMove(3, withScore(a, 5)), 1);
    EXPECT_EQ(isKillerMove(3, c), 0);
    EXPECT_EQ(isKillerMove(4, b), 0);
    // c takes slot 0, b moves down to slot 1 and a drops out.
    saveKillerMove(3, c);
    EXPECT_EQ(isKillerMove(3, c), 2);
    EXPECT_EQ(isKillerMove(3, b), 1);
    EXPECT_EQ(isKillerMove(3, a), 0);

    // Plies outside the table, negative ones included, must be ignored by both the save and the
    // lookup.
    for (int16_t ply : {int16_t{12}, int16_t{300}, int16_t{-1}}) {
        saveKillerMove(ply, a);
        EXPECT_EQ(isKillerMove(ply, a), 0) << ply;
    }
    for (int p = 0; p < killerMovesMaxPly; ++p) {
        // Row 3 was filled above; the other rows must be empty, which shows that no out-of-range
        // save landed in one of them.
        if (p == 3) continue;
        EXPECT_TRUE(killerMoves[p][0].IsEmpty() && killerMoves[p][1].IsEmpty()) << p;
    }
}

// Entries are keyed by colour, moving piece and target square. The origin is not part of the key
// but is compared, so a rook from a2 replaces the one from a1 and the old move no longer matches.
TEST_F(SearchOrdering, CounterMoves) {
    const Move rook = NewMove(Rook, A1, A5, None, None, QuietMoves);
    const Move queen = NewMove(Queen, D1, A5, None, None, QuietMoves);
    saveCounterMove(White, withScore(rook, 200));
    EXPECT_EQ(counterMoves[White][Rook][A5].Value, rook.Value);
    EXPECT_TRUE(isCounterMove(White, withScore(rook, 3)));
    EXPECT_FALSE(isCounterMove(Black, rook));
    EXPECT_FALSE(isCounterMove(White, queen));
    // Another rook move to the same square takes the entry over.
    const Move other = NewMove(Rook, A2, A5, None, None, QuietMoves);
    saveCounterMove(White, other);
    EXPECT_FALSE(isCounterMove(White, rook));
    EXPECT_TRUE(isCounterMove(White, other));
}
