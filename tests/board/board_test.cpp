/*
 * Checks the board's own record: piece lookup, castling bits, the hash, and the stack that lets a
 * move be taken back. Boards are read from FEN or filled by hand, then compared with worked values
 * or with a copy made before the moves. The hash keys are shared by all boards, so a test that
 * reseeds them changes what later boards hash to.
 */
#include "board_fixture.h"

#include "board/zobrist.h"

using namespace board;
using boardtest::FromFEN;
using boardtest::Squares;

class BoardRecord : public boardtest::BoardTest {};

TEST_F(BoardRecord, EmptyBoardAndTheNoneSlot) {
    Board empty{};
    EXPECT_EQ(empty.GetAll(White), 0u);
    EXPECT_EQ(empty.GetAll(Black), 0u);
    EXPECT_EQ(empty.GetPiece(E4, White), None);
    Board b = FromFEN("4k3/8/8/8/4N3/8/8/4K3 w - - 0 1");
    // One stray bit lies under a real piece and one on an empty square: neither may hide the
    // knight on e4 or make d4 look occupied.
    b.Bitboards[White][None] |= Squares({E4, D4});
    EXPECT_EQ(b.GetAll(White), Squares({E1, E4}));
    EXPECT_EQ(b.GetPiece(E4, White), Knight);
    EXPECT_EQ(b.GetPiece(D4, White), None);
    EXPECT_EQ(b.GetPiece(64, White), None);
}

TEST_F(BoardRecord, CastlingBits) {
    Board b{};
    for (uint8_t rights = 0; rights < 16; ++rights) {
        b.Castling = rights;
        EXPECT_EQ(b.CanCastle(Black, CastleLong), (rights & 4) != 0);
        EXPECT_EQ(b.CanCastle(White, CastleShort), (rights & 2) != 0);
    }
    b.Castling = 15;
    // White's long right is bit 8, so 15 becomes 7.
    b.HandleCastle(White, CastleLong, true);
    EXPECT_EQ(b.Castling, 7);
}

TEST_F(BoardRecord, HashingRules) {
    Board empty{};
    empty.calcZobristHash();
    EXPECT_EQ(empty.Hash, whiteToMoveZobrist);
    empty.WhiteToMove = Black;
    empty.calcZobristHash();
    EXPECT_EQ(empty.Hash, 0u);

    const Board w = FromFEN("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
    const Board b = FromFEN("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
    const Board ep = FromFEN("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1");
    const Board kingMoved = FromFEN("3k4/8/8/8/4P3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(w.Hash ^ b.Hash, whiteToMoveZobrist);
    // The en passant square enters the hash as its own number, not as a random key: e3 is 2 * 8 +
    // 4 = 20.
    EXPECT_EQ(ep.Hash ^ b.Hash, 20u);
    EXPECT_NE(w.Hash, kingMoved.Hash);
}

TEST_F(BoardRecord, FixedSeedGivesTheSameKeys) {
    generateZobristConstants(42);
    const uint64_t first = FromFEN(StartFEN).Hash;
    // Hashes can be compared only between boards keyed by the same seed, so the position is read
    // again after each call.
    generateZobristConstants(43);
    EXPECT_NE(FromFEN(StartFEN).Hash, first);
    generateZobristConstants(42);
    EXPECT_EQ(FromFEN(StartFEN).Hash, first);
    generateZobristConstants();
}

TEST_F(BoardRecord, GenerateMakeUnmakeRestoresState) {
    Board b = FromFEN("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 5 1");
    const Board before = b;
    MoveList moves;
    b.GeneratePseudoMoves(moves);
    for (int i = 0; i < moves.Index; ++i) {
        b.MakeMove(moves.List[i]);
        b.UnMakeMove(moves.List[i]);
        boardtest::ExpectSamePosition(b, before, moves.List[i].MoveToString());
    }
    // Nodes counts moves made and isn't wound back by the unmake.
    EXPECT_EQ(b.Nodes, before.Nodes + moves.Index);
}

TEST_F(BoardRecord, FullUnmakeStackTakesNoMoreMoves) {
    // Knights shuffle back and forth until the stack is full.
    Board b = FromFEN("n3k3/8/8/8/8/8/8/N3K3 w - - 0 1");
    // Four plies bring all the knights home, so the same four texts stay playable however long the
    // stack is.
    const char* shuffle[] = {"a1b3", "a8b6", "b3a1", "b6a8"};
    std::vector<Move> played;
    for (int ply = 0; ply < MaxPly; ++ply) {
        played.push_back(ParseMove(b, shuffle[ply % 4]));
        ASSERT_FALSE(played.back().IsEmpty()) << ply;
        b.MakeMove(played.back());
    }
    EXPECT_EQ(b.unMakeInfoIndex, MaxPly);
    MoveList moves;
    b.GeneratePseudoMoves(moves);
    b.GeneratePseudoCaptures(moves);
    b.GeneratePseudoCaptureSquare(moves, B3);
    EXPECT_EQ(moves.Index, 0);
    EXPECT_TRUE(ParseMove(b, "a1b3").IsEmpty());

    // Taking every move back restores the start, and the stack never goes below zero.
    const Board start = FromFEN("n3k3/8/8/8/8/8/8/N3K3 w - - 0 1");
    // Moves come back last first, as each unmake takes the top entry of the stack.
    for (int ply = MaxPly - 1; ply >= 0; --ply) b.UnMakeMove(played[ply]);
    EXPECT_EQ(b.unMakeInfoIndex, 0);
    EXPECT_EQ(b.Hash, start.Hash);
    b.popUnMakeInfo();
    EXPECT_EQ(b.unMakeInfoIndex, 0);
    EXPECT_EQ(b.Hash, start.Hash);
}
