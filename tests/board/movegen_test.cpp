/*
 * Checks which pseudo-legal moves the generators list, in which order and with which flags. Most
 * tests set up a position, fill a MoveList and compare its moves as text, so a change in
 * generation order fails them even when the set of moves is the same. The full generator, the
 * capture generator and those for one piece or one target square all append to the list they are
 * given, and the last test checks that they stop before it is full.
 */
#include "board_fixture.h"

using namespace board;
using boardtest::FromFEN;
using boardtest::Texts;

using Strings = std::vector<std::string>;

class MoveGen : public boardtest::BoardTest {};

TEST_F(MoveGen, StartPositionOrder) {
    Board b = FromFEN(StartFEN);
    MoveList moves;
    b.GeneratePseudoMoves(moves);
    // Piece type comes before square: the a2 pawn leads although b1 is the lower square. Within a
    // piece the targets ascend, so a3 precedes a4.
    EXPECT_EQ(Texts(moves), (Strings{"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                     "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"}));
    EXPECT_EQ(moves.List[0].Flag(), QuietMoves);
    EXPECT_EQ(moves.List[1].Flag(), DoublePawnPush);

    b.MakeMove(ParseMove(b, "e2e4"));
    MoveList replies;
    b.GeneratePseudoMoves(replies);
    const Strings texts = Texts(replies);
    // Ascending targets put Black's double push first, since a5 is a lower square than a6.
    EXPECT_EQ(Strings(texts.begin(), texts.begin() + 4), (Strings{"a7a5", "a7a6", "b7b5", "b7b6"}));
    EXPECT_EQ(Strings(texts.end() - 4, texts.end()), (Strings{"b8a6", "b8c6", "g8f6", "g8h6"}));
}

TEST_F(MoveGen, PromotionsCapturesBeforePushes) {
    Board b = FromFEN("3rkn2/4P3/8/8/8/8/8/K7 w - - 0 1");
    // With e8 occupied by the king there are no pushes; use a board with e8 empty.
    Board open = FromFEN("3r1n1k/4P3/8/8/8/8/8/K7 w - - 0 1");
    MoveList moves;
    open.GeneratePseudoMovesForPiece(Pawn, E7, White, moves);
    // Two captures and one push, each with four pieces, give 12 moves: 0 to 3 take the rook, 4 to
    // 7 the knight, and 8 to 11 push. By target square alone e8 would come between d8 and f8.
    EXPECT_EQ(Texts(moves), (Strings{"e7d8q", "e7d8r", "e7d8b", "e7d8n", "e7f8q", "e7f8r", "e7f8b", "e7f8n", "e7e8q",
                                     "e7e8r", "e7e8b", "e7e8n"}));
    EXPECT_EQ(moves.List[0].Flag(), CapturePromotion);
    EXPECT_EQ(moves.List[0].Capture(), Rook);
    EXPECT_EQ(moves.List[4].Capture(), Knight);
    EXPECT_EQ(moves.List[8].Flag(), Promotion);
    EXPECT_EQ(moves.List[8].Capture(), None);
    MoveList blocked;
    b.GeneratePseudoMovesForPiece(Pawn, E7, White, blocked);
    // The king on e8 blocks the push, leaving 2 captures times 4 pieces.
    EXPECT_EQ(blocked.Index, 8);
}

TEST_F(MoveGen, PawnCapturesPushesAndBlocks) {
    // A piece on e3 must stop the double push as well as the single one, while a piece on e4 stops
    // only the double push.
    struct Case {
        const char* fen;
        Strings expected;
    } cases[] = {
        {"4k3/8/8/8/8/3n1b2/4P3/4K3 w - - 0 1", {"e2d3", "e2f3", "e2e3", "e2e4"}},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", {}},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", {"e2e3"}},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"e5d6", "e5e6"}},
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        // Each position has a single White pawn, so the lowest set bit is its square.
        const Square from = b.Bitboards[White][Pawn] ? LowestBit(b.Bitboards[White][Pawn]) : 0;
        MoveList moves;
        b.GeneratePseudoMovesForPiece(Pawn, from, White, moves);
        EXPECT_EQ(Texts(moves), c.expected) << c.fen;
        for (int i = 0; i < moves.Index; ++i)
            if (moves.List[i].Flag() != Capture) {
                EXPECT_EQ(moves.List[i].Capture(), None) << c.fen;
            }
    }
    Board ep = FromFEN("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    MoveList moves;
    ep.GeneratePseudoMovesForPiece(Pawn, E5, White, moves);
    EXPECT_EQ(moves.List[0].Flag(), EnpassantCapture);
    // En passant names no captured piece, so code that reads Capture() alone would miss the pawn
    // that goes; the flag has to be checked.
    EXPECT_EQ(moves.List[0].Capture(), None);
    EXPECT_EQ(moves.List[0].Promotion(), None);
}

TEST_F(MoveGen, KingWithCastling) {
    Board b = FromFEN("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    MoveList moves;
    b.GeneratePseudoMovesForPiece(King, E1, White, moves);
    // Castling moves are sorted in by target square among the ordinary steps, which puts them at
    // indexes 0 and 3 rather than at the end.
    EXPECT_EQ(Texts(moves), (Strings{"e1c1", "e1d1", "e1f1", "e1g1", "e1d2", "e1e2", "e1f2"}));
    EXPECT_EQ(moves.List[0].Flag(), QueenCastle);
    EXPECT_EQ(moves.List[3].Flag(), KingCastle);
}

TEST_F(MoveGen, PseudoLegalMovesIncludeIllegalOnesAndListsAppend) {
    // The pinned knight's moves and the king stepping next to the enemy king are listed.
    Board b = FromFEN("8/8/8/8/4r3/8/4N3/3K1k2 w - - 0 1");
    MoveList moves;
    b.GeneratePseudoMoves(moves);
    const Strings texts = Texts(moves);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "e2c3"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "d1e1"), texts.end());
    const int once = moves.Index;
    // The second call starts at the current Index instead of clearing the list, so reusing a list
    // for a new position needs a fresh one or a reset Index.
    b.GeneratePseudoMoves(moves);
    EXPECT_EQ(moves.Index, 2 * once);
}

TEST_F(MoveGen, CaptureLists) {
    Board start = FromFEN(StartFEN);
    MoveList none;
    start.GeneratePseudoCaptures(none);
    EXPECT_EQ(none.Index, 0);

    Board promo = FromFEN("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1");
    MoveList promos;
    promo.GeneratePseudoCaptures(promos);
    // The push to the empty e8 also promotes, but it captures nothing and so stays out of this
    // list.
    EXPECT_EQ(Texts(promos), (Strings{"e7d8q", "e7d8r", "e7d8b", "e7d8n"}));
    EXPECT_EQ(promos.List[0].Capture(), Rook);

    Board ep = FromFEN("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // En passant is found under d6, where the capturing pawn lands, and not under d5, where the
    // captured pawn stands.
    MoveList all, onD6, onD5;
    ep.GeneratePseudoCaptures(all);
    ep.GeneratePseudoCaptureSquare(onD6, D6);
    ep.GeneratePseudoCaptureSquare(onD5, D5);
    EXPECT_EQ(Texts(all), (Strings{"e5d6"}));
    EXPECT_EQ(all.List[0].Flag(), EnpassantCapture);
    EXPECT_EQ(Texts(onD6), (Strings{"e5d6"}));
    EXPECT_EQ(onD5.Index, 0);

    // Attackers by type, then from-square; the king capture is listed even when defended.
    Board square = FromFEN("4k3/8/8/3p4/4P3/2N5/8/3QK3 w - - 0 1");
    MoveList onD5b;
    square.GeneratePseudoCaptureSquare(onD5b, D5);
    // By from-square alone the order would be d1, c3, e4; the piece type reverses it.
    EXPECT_EQ(Texts(onD5b), (Strings{"e4d5", "c3d5", "d1d5"}));

    Board king = FromFEN("4k3/8/8/8/8/8/3p4/R3K3 w Q - 0 1");
    MoveList kingCaptures;
    king.GeneratePseudoCaptures(kingCaptures);
    EXPECT_EQ(Texts(kingCaptures), (Strings{"e1d2"}));  // no castling move in a capture list
    MoveList onD2;
    king.GeneratePseudoCaptureSquare(onD2, D2);
    EXPECT_EQ(Texts(onD2), (Strings{"e1d2"}));
    // An own piece, an empty square and two numbers off the board all give an empty list. Shifting
    // a 64-bit value by 64 or more is undefined in C++, so such targets must be turned away before
    // a bit is made from them.
    for (unsigned target : {unsigned{A1}, unsigned{C4}, 64u, 200u}) {
        MoveList nothing;
        king.GeneratePseudoCaptureSquare(nothing, target);
        EXPECT_EQ(nothing.Index, 0) << target;
    }
}

TEST_F(MoveGen, CaptureSquareMatchesTheFullCaptureList) {
    // For every square the one-square list is the full list filtered to it, in order.
    for (const char* fen :
         {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1"}) {
        Board b = FromFEN(fen);
        MoveList all;
        b.GeneratePseudoCaptures(all);
        // Squares that nothing can capture on are included, and their lists must come out empty.
        for (unsigned sq = 0; sq < 64; ++sq) {
            MoveList one;
            b.GeneratePseudoCaptureSquare(one, sq);
            Strings expected;
            for (int i = 0; i < all.Index; ++i)
                if (all.List[i].To() == sq) expected.push_back(all.List[i].MoveToString());
            EXPECT_EQ(Texts(one), expected) << fen << " square " << sq;
        }
    }
}

TEST_F(MoveGen, ListHoldsTheLargestPositionsAndNeverOverflows) {
    Board most = FromFEN("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    MoveList moves;
    most.GeneratePseudoMoves(moves);
    EXPECT_EQ(moves.Index, 218);

    // A crowd of queens, no legal position: every move still fits.
    Board crowded = FromFEN("QQQ2QQQ/Q2QQ3/Q5Q1/Q5Q1/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1");
    MoveList many;
    crowded.GeneratePseudoMoves(many);
    EXPECT_GT(many.Index, 218);
    // A count within this bound still leaves room for one more piece's largest set of moves, so no
    // piece was turned away for want of space.
    EXPECT_LE(many.Index, MaxMoveList - MaxPieceMoves);

    // A list without room for another piece's moves takes no more: nothing is written past it.
    MoveList list;
    list.Index = MaxMoveList - 3;
    // A marker in the last slot: moves written from the current Index onwards would overwrite it
    // on the third.
    list.List[MaxMoveList - 1] = Move(12345);
    Board b = FromFEN(StartFEN);
    b.GeneratePseudoMoves(list);
    b.GeneratePseudoCaptures(list);
    // This knight has only two moves, f3 and h3, which would fit in the three free slots. It is
    // refused all the same, because room is judged by the most moves a piece can have, not by the
    // actual number.
    b.GeneratePseudoMovesForPiece(Knight, G1, White, list);
    EXPECT_EQ(list.Index, MaxMoveList - 3);
    EXPECT_EQ(list.List[MaxMoveList - 1].Value, 12345u);
}
