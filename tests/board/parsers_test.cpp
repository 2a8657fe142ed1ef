#include "board_fixture.h"

using namespace board;
using boardtest::FromFEN;
using boardtest::Squares;

class Parsers : public boardtest::BoardTest {};

TEST_F(Parsers, StartPosition) {
    Board b = FromFEN(StartFEN);
    EXPECT_EQ(b.WhiteToMove, White);
    EXPECT_EQ(b.Castling, 15);
    EXPECT_EQ(b.Enpassant, 0);
    EXPECT_EQ(b.HalfmoveClock, 0);
    EXPECT_EQ(b.friends, 0xFFFFu);
    EXPECT_EQ(b.enemies, 0xFFFF000000000000u);
    EXPECT_EQ(b.occupied, b.friends | b.enemies);
    EXPECT_EQ(b.Bitboards[White][King], Squares({E1}));
    EXPECT_EQ(b.Bitboards[Black][Queen], Squares({D8}));
    EXPECT_EQ(b.Nodes, 0);
    const uint64_t hash = b.Hash;
    b.calcZobristHash();
    EXPECT_EQ(b.Hash, hash);
}

TEST_F(Parsers, FieldsAndTolerance) {
    // Four fields: the clock stays as it was.
    Board four = FromFEN("4k3/8/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(four.WhiteToMove, Black);
    EXPECT_EQ(four.HalfmoveClock, 0);

    Board ep = FromFEN("4k3/8/8/8/4P3/8/8/4K3 b - e3 7 1");
    EXPECT_EQ(ep.Enpassant, E3);
    EXPECT_EQ(ep.HalfmoveClock, 7);
    EXPECT_EQ(FromFEN("4k3/8/8/8/8/8/8/4K3 b - z9 0 1").Enpassant, 0);
    // A square is kept on any rank but the mover's last as long as the pawn it names
    // stands behind it and the square itself is empty.
    EXPECT_EQ(FromFEN("4k3/8/8/8/8/4P3/8/3K4 b - e2 0 1").Enpassant, E2);
    EXPECT_EQ(FromFEN("3k4/4p3/8/8/8/8/8/4K3 w - e8 0 1").Enpassant, 0);
    // There a pawn that could take it would have to promote, capturing nothing; the
    // move made and taken back left a stray bit behind.
    Board lastRank = FromFEN("4k3/8/8/8/8/8/pP6/4K3 b - b1 0 1");
    EXPECT_EQ(lastRank.Enpassant, 0);
    MoveList moves;
    lastRank.GeneratePseudoMoves(moves);
    for (int i = 0; i < moves.Index; ++i) {
        const Board before = lastRank;
        lastRank.MakeMove(moves.List[i]);
        lastRank.UnMakeMove(moves.List[i]);
        boardtest::ExpectSamePosition(lastRank, before, moves.List[i].MoveToString());
        EXPECT_EQ(lastRank.Bitboards[White][None] | lastRank.Bitboards[Black][None], 0u)
            << moves.List[i].MoveToString();
    }
    // Without that pawn it is dropped.
    for (const char* fen :
         {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/8/8/8/8/4K3 b - h8 0 1",
          "4k3/8/8/8/8/8/8/4K3 w - a1 0 1", "4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1"})
        EXPECT_EQ(FromFEN(fen).Enpassant, 0) << fen;
    // So is a square that something stands on: the capture would land on that piece.
    // Perft of these positions, checked against another engine, is in perft.epd.
    for (const char* fen : {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/8/3Pp3/3N4/8/4K3 b - d3 0 1",
                            "4k3/8/3B4/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/8/8/8/4P3/4K3 b - e1 0 1"}) {
        const Board b = FromFEN(fen);
        EXPECT_EQ(b.Enpassant, 0) << fen;
        Board plain = FromFEN(fen);
        plain.Enpassant = 0;
        plain.calcZobristHash();
        EXPECT_EQ(b.Hash, plain.Hash) << fen;
    }

    Board rights = FromFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkqX - 0 1");
    EXPECT_EQ(rights.Castling, 15);
    EXPECT_EQ(FromFEN("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1").Castling, 2 | 4);

    // White space of any kind between fields, Unicode spaces included.
    Board spaced = FromFEN("  4k3/8/8/8/8/8/8/4K3\t w \u00a0 - \u3000 -  12 ");
    EXPECT_EQ(spaced.HalfmoveClock, 12);
    EXPECT_EQ(spaced.occupied, Squares({E1, E8}));
}

TEST_F(Parsers, PlacementPastTheEdges) {
    // A piece after the 8 of a rank lands on the a-file square of the rank above.
    Board wrap = FromFEN("8/8/8/8/8/8/8/8N w - - 0 1");
    EXPECT_EQ(wrap.Bitboards[White][Knight], Squares({A2}));
    // Reaching a square placed before: the later piece takes it.
    Board twice = FromFEN("k7/8N/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(twice.Bitboards[White][Knight], Squares({A8}));
    EXPECT_EQ(twice.Bitboards[Black][King], 0u);
    EXPECT_EQ(twice.friends & twice.enemies, 0u);
    // A ninth rank puts pieces on squares 248 and up: no bit.
    Board ninth = FromFEN("8/8/8/8/8/8/8/8/KQ w - - 0 1");
    EXPECT_EQ(ninth.occupied, 0u);
    // An unknown letter takes a square but places nothing that counts.
    Board unknown = FromFEN("x3k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(unknown.occupied, Squares({E1, E8}));
    EXPECT_EQ(unknown.Bitboards[White][None], Squares({A8}));
    // Nor does it erase a piece already placed on the square it wraps onto.
    Board overKing = FromFEN("k7/8x/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(overKing.Bitboards[Black][King], Squares({A8}));
    EXPECT_EQ(overKing.occupied, Squares({A8, E1}));
    Board overPawn = FromFEN("4k3/8/8/8/8/8/P7/4K2R\u00e9 w K - 0 1");
    EXPECT_EQ(overPawn.Bitboards[White][Pawn], Squares({A2}));
    EXPECT_EQ(overPawn.occupied, Squares({A2, E1, H1, E8}));
    // A multi-byte character is one code point: it advances the file once.
    Board utf8 = FromFEN("\u00e9k6/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(utf8.Bitboards[Black][King], Squares({B8}));
}

TEST_F(Parsers, FenErrors) {
    struct Case {
        const char* fen;
        const char* error;
        Color side;  // side left behind
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w -", "error: FEN string is invalid, 4k3/8/8/8/8/8/8/4K3 w -", White},
        {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", "error: FEN string is invalid, 4k3/8/8/8/8/8/8/4K3 W - - 0 1", White},
        {"", "error: FEN string is invalid, ", White},
        {"4k3/8/8/8/8/8/8/4K3 b - - 256 1", "error parsing HalfmoveClock from FEN: parsing \"256\": value out of range",
         Black},
        {"4k3/8/8/8/8/8/8/4K3 b - - -1 1", "error parsing HalfmoveClock from FEN: parsing \"-1\": invalid syntax",
         Black},
        {"4k3/8/8/8/8/8/8/4K3 b - - ten 1", "error parsing HalfmoveClock from FEN: parsing \"ten\": invalid syntax",
         Black},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0256 1",
         "error parsing HalfmoveClock from FEN: parsing \"0256\": value out of range", Black},
        {"4k3/8/8/8/8/8/8/4K3 b - - 99999999999999999999999 1",
         "error parsing HalfmoveClock from FEN: parsing \"99999999999999999999999\": value out of range", Black},
        // Would wrap to 0 in 64-bit arithmetic.
        {"4k3/8/8/8/8/8/8/4K3 b - - 18446744073709551616 1",
         "error parsing HalfmoveClock from FEN: parsing \"18446744073709551616\": value out of range", Black},
        {"4k3/8/8/8/8/8/8/4K3 b - - +5 1", "error parsing HalfmoveClock from FEN: parsing \"+5\": invalid syntax",
         Black},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0000000000000000000000x 1",
         "error parsing HalfmoveClock from FEN: parsing \"0000000000000000000000x\": invalid syntax", Black},
    };
    for (const auto& c : cases) {
        Board b{};
        EXPECT_EQ(b.ParseFEN(c.fen), c.error);
        EXPECT_EQ(b.WhiteToMove, c.side) << c.fen;
        EXPECT_EQ(b.occupied | b.GetAll(White) | b.GetAll(Black), 0u) << "no piece placed: " << c.fen;
    }
}

TEST_F(Parsers, HalfmoveClockDigits) {
    // Any digits-only text worth 0..255 is read, however many leading zeros it has.
    struct Case {
        const char* clock;
        int value;
    } cases[] = {{"0", 0},      {"255", 255}, {"0000", 0},
                 {"0255", 255}, {"007", 7},   {"00000000000000000000000000000000000000042", 42}};
    for (const auto& c : cases) {
        Board b{};
        EXPECT_EQ(b.ParseFEN(std::string("4k3/8/8/8/8/8/8/4K3 b - - ") + c.clock + " 1"), "") << c.clock;
        EXPECT_EQ(b.HalfmoveClock, c.value) << c.clock;
        EXPECT_EQ(b.occupied, Squares({E1, E8})) << c.clock;
    }
}

TEST_F(Parsers, SquareText) {
    struct Case {
        const char* text;
        Square square;
        bool ok;
    } cases[] = {{"a1", A1, true}, {"h8", H8, true},  {"e4", E4, true}, {"E4", 0, false}, {"e9", 0, false},
                 {"e", 0, false},  {"e44", 0, false}, {"", 0, false},   {"i1", 0, false}, {"a0", 0, false}};
    for (const auto& c : cases) {
        const SquareResult r = StringToSquare(c.text);
        EXPECT_EQ(r.square, c.square) << c.text;
        EXPECT_EQ(r.error.empty(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(r.error, std::string("string is invalid: ") + c.text);
        }
    }
}

TEST_F(Parsers, MoveLookup) {
    Board start = FromFEN(StartFEN);
    const Move push = ParseMove(start, "e2e4");
    EXPECT_EQ(push.Flag(), DoublePawnPush);
    EXPECT_EQ(push.Piece(), Pawn);
    EXPECT_EQ(ParseMove(start, "g1f3").Flag(), QuietMoves);
    EXPECT_TRUE(ParseMove(start, "e2e5").IsEmpty());
    EXPECT_TRUE(ParseMove(start, "0000").IsEmpty());

    Board promo = FromFEN("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(ParseMove(promo, "e7e8q").Promotion(), Queen);
    EXPECT_EQ(ParseMove(promo, "e7e8q").Flag(), Promotion);
    EXPECT_EQ(ParseMove(promo, "e7e8n").Promotion(), Knight);
    EXPECT_TRUE(ParseMove(promo, "e7e8").IsEmpty());
    EXPECT_TRUE(ParseMove(promo, "e7e8qq").IsEmpty());  // the letter is read only from five-byte text

    Board castle = FromFEN("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(ParseMove(castle, "e1g1").Flag(), KingCastle);
    Board noRight = FromFEN("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    EXPECT_TRUE(ParseMove(noRight, "e1g1").IsEmpty());

    // Short texts are refused without reading past their end.
    for (const char* text : {"", "e", "e2", "e2e"}) EXPECT_TRUE(ParseMove(start, text).IsEmpty()) << text;
}

TEST_F(Parsers, MoveLookupSavesTheUnmakeRecord) {
    Board b = FromFEN("4k3/8/8/8/4P3/8/8/4K3 b - e3 9 1");
    b.unMakeInfoIndex = 3;
    const Move m = ParseMove(b, "e8d8");
    ASSERT_FALSE(m.IsEmpty());
    const UnMakeInfo& info = b.unMakeInfoList[3];
    EXPECT_EQ(info.Hash, b.Hash);
    EXPECT_EQ(info.Enpassant, E3);
    EXPECT_EQ(info.HalfmoveClock, 9);
    EXPECT_EQ(info.Castling, 0);
}

TEST_F(Parsers, TrimAndSplit) {
    EXPECT_EQ(TrimSpace("  go  wtime\t5 \r\n"), "go  wtime\t5");
    EXPECT_EQ(TrimSpace("\u2003x\u00a0"), "x");
    EXPECT_EQ(TrimSpace(" \t\r\n"), "");
    EXPECT_EQ(SplitFields("  a  b\tc\r\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitFields("a\u3000b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitFields("   ").empty());
    // Bytes that are no UTF-8 are ordinary characters, never spaces.
    EXPECT_EQ(SplitFields("\xff\xfe x"), (std::vector<std::string>{"\xff\xfe", "x"}));
}
