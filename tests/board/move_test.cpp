/*
 * Pins down how a move is packed into 32 bits, how it is compared and printed, and how a move list
 * behaves when full. The move itself fills the lower bits and a score sits in the top byte, so
 * scoring a move must not change which move it is.
 */
#include <gtest/gtest.h>

#include "board/move.h"
#include "board/movelist.h"

using namespace board;

TEST(Move, PacksAndReadsEveryField) {
    const Move m = NewMove(Knight, G1, F3, None, None, QuietMoves);
    // The piece starts at bit 0, the from-square at bit 3 and the to-square at bit 9: 2 + 48 +
    // 10752 = 10802. None and QuietMoves add nothing.
    EXPECT_EQ(m.Value, 2u + (6u << 3) + (21u << 9));
    EXPECT_EQ(m.Piece(), Knight);
    EXPECT_EQ(m.From(), G1);
    EXPECT_EQ(m.To(), F3);
    EXPECT_EQ(m.Capture(), None);
    EXPECT_EQ(m.Promotion(), None);
    EXPECT_EQ(m.Flag(), QuietMoves);
    EXPECT_EQ(m.GetScore(), 0);

    const Move p = NewMove(Pawn, E7, D8, Rook, Queen, CapturePromotion);
    EXPECT_EQ(p.Piece(), Pawn);
    EXPECT_EQ(p.From(), E7);
    EXPECT_EQ(p.To(), D8);
    EXPECT_EQ(p.Capture(), Rook);
    EXPECT_EQ(p.Promotion(), Queen);
    EXPECT_EQ(p.Flag(), CapturePromotion);
}

TEST(Move, ArgumentsAreCutToTheirFieldWidth) {
    // A square of 64 wraps to 0 rather than spilling into the next field.
    const Move m = NewMove(Queen, 64 + H8, A1, None, None, QuietMoves);
    // 64 + 63 is 127, whose low six bits are 63. The seventh bit, if kept, would land on bit 9 and
    // turn a1 into b1.
    EXPECT_EQ(m.From(), H8);
    EXPECT_EQ(m.To(), A1);
    EXPECT_EQ(m.Piece(), Queen);
}

TEST(Move, ScoreByteLeavesTheMoveAlone) {
    Move m = NewMove(Knight, G1, F3, None, None, QuietMoves);
    const Move plain = m;
    m.SetScore(255);
    EXPECT_EQ(m.Value, 10802u + (255u << 24));
    EXPECT_EQ(m.GetScore(), 255);
    EXPECT_EQ(m.From(), G1);
    EXPECT_TRUE(m.SameMove(plain));
    // A new score must replace the old one: OR-ing 7 into 255 would leave 255.
    m.SetScore(7);
    EXPECT_EQ(m.GetScore(), 7);
    EXPECT_FALSE(m.SameMove(NewMove(Knight, G1, H3, None, None, QuietMoves)));
}

TEST(Move, TextOfMoves) {
    // The promotion letter is lower case for both colours, and an empty move has both squares at
    // 0, hence a1a1.
    struct Case {
        Move move;
        const char* text;
    } cases[] = {
        {NewMove(Pawn, E7, E8, None, Queen, Promotion), "e7e8q"},
        {NewMove(Pawn, E7, D8, Rook, Knight, CapturePromotion), "e7d8n"},
        {NewMove(Pawn, A2, A1, None, Rook, Promotion), "a2a1r"},
        {NewMove(Pawn, H2, H1, None, Bishop, Promotion), "h2h1b"},
        {NewMove(Knight, G1, F3, None, None, QuietMoves), "g1f3"},
        {NewMove(King, E1, G1, None, None, KingCastle), "e1g1"},
        {Move{}, "a1a1"},
        {NewMove(Pawn, E7, E8, None, King, Promotion), "e7e8"},  // no letter for a king
    };
    for (const auto& c : cases) EXPECT_EQ(c.move.MoveToString(), c.text);
}

TEST(MoveList, PushAppendsAndAFullListDropsMoves) {
    MoveList list;
    EXPECT_EQ(list.Index, 0);
    // Slot i gets the value i + 1, so the last slot shows whether the five surplus moves were
    // dropped or written over it.
    for (int i = 0; i < MaxMoveList + 5; ++i) list.Push(Move(static_cast<uint32_t>(i + 1)));
    EXPECT_EQ(list.Index, MaxMoveList);
    EXPECT_EQ(list.List[0].Value, 1u);
    EXPECT_EQ(list.List[MaxMoveList - 1].Value, static_cast<uint32_t>(MaxMoveList));
}
