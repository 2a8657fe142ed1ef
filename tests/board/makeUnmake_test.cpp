/*
 * Plays moves on a board and takes them back, comparing the state kept up move by move with values
 * worked out afresh or with a copy taken earlier. The tree walk generates, makes, checks, recurses
 * and unmakes on one board passed by reference, so each level must hand it back as it got it. The
 * smaller tests pin single results, such as the castling bits or the square a captured pawn
 * leaves. Moves are generated before they are made, because generating also saves the record that
 * unmaking restores from.
 */
#include "board_fixture.h"

using namespace board;
using boardtest::ExpectSamePosition;
using boardtest::FromFEN;
using boardtest::Squares;

class MakeUnmake : public boardtest::BoardTest {
protected:
    // Walks the whole pseudo-legal tree, checking the incremental hash and material
    // after every make and the full record after every unmake. A move that the
    // exposure mask lets through without the king test must leave the king safe.
    // The same move made without the hash gives the same position but for the hash,
    // and its unmake brings the hash back.
    static void walk(Board& b, int depth, int64_t& checked) {
        if (depth == 0) return;
        MoveList moves;
        b.GeneratePseudoMoves(moves);
        // Taken once, before a move is made, since every move in the list starts from this
        // position. WhiteToMove holds the colour of the side to move, not a yes or no.
        const Bitboard exposure = b.KingExposure(b.WhiteToMove);
        for (int i = 0; i < moves.Index; ++i) {
            // Copied after generation, so the copy carries the saved unmake record too; the board
            // without the hash needs it to take the move back.
            const Board before = b;
            const Move move = moves.List[i];
            b.MakeMove(move);
            // Recalculating on a copy leaves b with its incremental values, so an update missed by
            // the make shows up at the very move that caused it.
            Board fresh = b;
            fresh.calcZobristHash();
            fresh.calcMaterial();
            ASSERT_EQ(b.Hash, fresh.Hash) << move.MoveToString();
            ASSERT_EQ(b.Material.opening, fresh.Material.opening) << move.MoveToString();
            ASSERT_EQ(b.Material.endGame, fresh.Material.endGame) << move.MoveToString();
            ASSERT_EQ(b.Material.phase, fresh.Material.phase) << move.MoveToString();
            if (!NeedsKingTest(move, exposure)) {
                // The make has passed the turn, so the mover's colour must come from before;
                // b.WhiteToMove would test the other king.
                ASSERT_FALSE(b.IsUnderAttack(b.KingSquare(before.WhiteToMove), before.WhiteToMove))
                    << move.MoveToString();
            }
            // friends belongs to the side to move, so the two sets have to change places on every
            // make.
            ASSERT_EQ(b.occupied, b.friends | b.enemies);
            ASSERT_EQ(b.friends, b.GetAll(b.WhiteToMove));
            ASSERT_EQ(b.enemies, b.GetAll(b.GetEnemyColor()));
            Board hashless = before;
            hashless.MakeMove<false>(move);
            // This make left Hash out of step, so it is copied in to compare everything else. The
            // unmake must then replace it with the saved one, or the comparison with before fails.
            hashless.Hash = b.Hash;
            ExpectSamePosition(hashless, b, "without the hash: " + move.MoveToString());
            hashless.UnMakeMove(move);
            hashless.Nodes = before.Nodes;
            ExpectSamePosition(hashless, before, "taken back without the hash: " + move.MoveToString());
            ++checked;
            // A move that leaves the mover's king attacked is still made, checked and unmade, but
            // not followed, as the reply could capture the king.
            if (!b.IsUnderAttack(b.KingSquare(before.WhiteToMove), before.WhiteToMove)) walk(b, depth - 1, checked);
            b.UnMakeMove(move);
            ExpectSamePosition(b, before, move.MoveToString());
            // Unmaking does not roll the node count back. It is greater rather than exactly one
            // more because the recursion adds the nodes of the subtree.
            ASSERT_GT(b.Nodes, before.Nodes);
            // A failed ASSERT returns from its own call only, possibly with a move still made on
            // the shared board. Stopping here keeps the callers from walking on from a wrong
            // position.
            if (::testing::Test::HasFailure()) return;
        }
    }
};

TEST_F(MakeUnmake, HashAndRecordAlongPerftTrees) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",  // castling, ep, promotions
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
    };
    for (const char* fen : fens) {
        Board b = FromFEN(fen);
        int64_t checked = 0;
        walk(b, 3, checked);
        // A walk that finds no moves passes silently, so the count proves that a real tree was
        // searched.
        EXPECT_GT(checked, 1000) << fen;
        if (HasFailure()) FAIL() << fen;
    }
}

TEST_F(MakeUnmake, DoublePushAndReply) {
    Board b = FromFEN(StartFEN);
    b.MakeMove(ParseMove(b, "e2e4"));
    // Masking with both squares checks in one comparison that e2 was emptied and e4 filled.
    EXPECT_EQ(b.Bitboards[White][Pawn] & Squares({E2, E4}), Squares({E4}));
    // The square is set after any double push here, although no Black pawn stands where it could
    // capture on e3.
    EXPECT_EQ(b.Enpassant, E3);
    EXPECT_EQ(b.HalfmoveClock, 0);
    EXPECT_EQ(b.WhiteToMove, Black);
    EXPECT_EQ(b.friends, b.GetAll(Black));
    b.MakeMove(ParseMove(b, "e7e5"));
    EXPECT_EQ(b.Enpassant, E6);
    EXPECT_EQ(b.Ply, 2);
    EXPECT_EQ(b.unMakeInfoIndex, 2);
    EXPECT_EQ(b.Nodes, 2);
}

TEST_F(MakeUnmake, HalfmoveClockCountsAndWraps) {
    // A knight move neither captures nor moves a pawn, so the clock counts up: 7 becomes 8, and
    // 255 + 1 = 256 wraps to 0 as in an eight-bit value.
    for (auto [clock, after] : {std::pair{7, 8}, std::pair{255, 0}}) {
        Board b = FromFEN("4k3/8/8/8/8/8/8/4K1N1 w - - " + std::to_string(clock) + " 1");
        b.MakeMove(ParseMove(b, "g1f3"));
        EXPECT_EQ(b.HalfmoveClock, after);
    }
}

TEST_F(MakeUnmake, CastlingRights) {
    struct Case {
        const char* fen;
        const char* move;
        // Bits as the cases show them: 2 and 8 are White's king and queen side, 1 and 4 Black's.
        // From 15, h1h8 taking a rook clears 2 for the rook that left and 1 for the one captured,
        // leaving 8 | 4.
        uint8_t rightsAfter;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 1 | 4},  // both White rights go
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 2 | 8},  // both Black rights go
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1", 2 | 1 | 4},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1g1", 8 | 1 | 4},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8g8", 2 | 8 | 4},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "a1b1", 2 | 1 | 4},   // already gone: nothing changes
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 8 | 4},      // captures the h8 rook
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", 2 | 1},      // captures the a1 rook
        {"r3k2n/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 8 | 1 | 4},  // a knight on the corner: no right
    };
    for (const auto& c : cases) {
        Board b = FromFEN(c.fen);
        const Move m = ParseMove(b, c.move);
        ASSERT_FALSE(m.IsEmpty()) << c.move;
        b.MakeMove(m);
        EXPECT_EQ(b.Castling, c.rightsAfter) << c.fen << " " << c.move;
        // The castling rights are part of the hash, so a right that is cleared without updating
        // the key would show here.
        Board fresh = b;
        fresh.calcZobristHash();
        EXPECT_EQ(b.Hash, fresh.Hash) << c.fen << " " << c.move;
    }
    Board white = FromFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    white.MakeMove(ParseMove(white, "e1g1"));
    EXPECT_EQ(white.Bitboards[White][King], Squares({G1}));
    // Castling is one move of the king; the make has to bring the rook across as well, here from
    // h1 to f1.
    EXPECT_EQ(white.Bitboards[White][Rook], Squares({A1, F1}));
    Board black = FromFEN("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    black.MakeMove(ParseMove(black, "e8c8"));
    EXPECT_EQ(black.Bitboards[Black][King], Squares({C8}));
    EXPECT_EQ(black.Bitboards[Black][Rook], Squares({D8, H8}));
}

TEST_F(MakeUnmake, EnPassantAndPromotions) {
    Board white = FromFEN("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    white.MakeMove(ParseMove(white, "e5d6"));
    // The captured pawn stood on d5, not on the target d6, so clearing only the target square
    // would leave it on the board.
    EXPECT_EQ(white.Bitboards[Black][Pawn], 0u);
    EXPECT_EQ(white.Bitboards[White][Pawn], Squares({D6}));
    Board black = FromFEN("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    black.MakeMove(ParseMove(black, "d4e3"));
    EXPECT_EQ(black.Bitboards[White][Pawn], 0u);
    EXPECT_EQ(black.Bitboards[Black][Pawn], Squares({E3}));

    Board promo = FromFEN("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1");
    Board push = promo;
    push.MakeMove(ParseMove(push, "e7e8q"));
    EXPECT_EQ(push.Bitboards[White][Pawn], 0u);
    EXPECT_EQ(push.Bitboards[White][Queen], Squares({E8}));
    promo.MakeMove(ParseMove(promo, "e7d8n"));
    EXPECT_EQ(promo.Bitboards[White][Knight], Squares({D8}));
    EXPECT_EQ(promo.Bitboards[Black][Rook], 0u);
    EXPECT_EQ(promo.friends & Squares({D8}), 0u);  // Black to move: White's pieces are the enemies
    EXPECT_EQ(promo.enemies & Squares({D8}), Squares({D8}));
}

TEST_F(MakeUnmake, HostilePositionsComeBackExactly) {
    // No legal positions: missing rooks for castling rights, an en-passant square on a
    // wrong rank, a square placed twice, nine kings, pawns on the first rank.
    const char* fens[] = {
        "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",    "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1",
        "4k3/8/8/8/8/8/4P3/4K3 b - e1 0 1",    "k7/8N/8/8/8/8/8/4K3 w - - 0 1",
        "KKKKKKKK/8/8/8/8/8/8/k3K3 b - - 0 1", "4k3/8/8/8/8/8/8/PPPPKPPP w - - 0 1",
        "pppp1ppp/8/8/8/8/8/8/4K2k b - - 0 1", "8/8/8/8/8/8/8/8 w KQkq - 0 1",
        "ppp/PPNBQKBGR w Kqkq -nr 1",
    };
    for (const char* fen : fens) {
        Board b = FromFEN(fen);
        int64_t checked = 0;
        // The number of moves is not checked here, since a board without pieces has none to make.
        walk(b, 2, checked);
        if (HasFailure()) FAIL() << fen;
    }
}

// MakeLegal keeps a move exactly as MakeMove makes it when the mover's king is safe
// after it, and otherwise leaves the board as it was (the node count aside).
TEST_F(MakeUnmake, MakeLegalKeepsOnlyMovesThatLeaveTheKingSafe) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        bool legal;
    };
    // In the en passant case that opens the rank, b5c6 takes both the b5 and the c5 pawn off the
    // fifth rank, so the h5 rook suddenly sees the king on a5. Neither pawn is pinned alone, which
    // makes this easy to miss.
    const Case cases[] = {
        {"a quiet move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", true},
        {"a pinned knight leaves the file", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false},
        {"the king steps onto the rook's rank", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", false},
        {"the king steps out of reach", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1f1", true},
        {"the king takes the undefended rook", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", true},
        {"a block of a check", "4k3/8/8/8/8/8/2B5/r3K3 w - - 0 1", "c2d1", true},
        {"a move that ignores a check", "4k3/8/8/8/8/8/2B5/r3K3 w - - 0 1", "c2b3", false},
        {"en passant that opens the rank", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5c6", false},
        {"en passant that opens nothing", "8/8/8/1Pp5/8/8/8/K3k3 w - c6 0 1", "b5c6", true},
        {"Black's pinned bishop", "4k3/8/2b5/8/Q7/8/8/4K3 b - - 0 1", "c6d5", false},
        {"Black castles", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", true},
    };
    for (const Case& c : cases) {
        Board b = FromFEN(c.fen);
        const Move move = ParseMove(b, c.move);  // generates, and so saves the unmake record
        ASSERT_FALSE(move.IsEmpty()) << c.name;
        const Board before = b;
        EXPECT_EQ(b.MakeLegal(move), c.legal) << c.name;
        // A refused move counts as a node too, because it was tried on the board.
        EXPECT_GT(b.Nodes, before.Nodes) << c.name;
        if (c.legal) {
            Board made = before;
            made.MakeMove(move);
            ExpectSamePosition(b, made, c.name);
            // Taking the legal move back here lets one comparison below serve both outcomes.
            b.UnMakeMove(move);
        }
        ExpectSamePosition(b, before, c.name);
    }
}
