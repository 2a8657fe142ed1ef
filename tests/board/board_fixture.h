// Small helpers shared by the board tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/init.h"
#include "board/parsers.h"

namespace boardtest {

// InitBoard runs once, before the first test of a suite. A derived fixture with its own
// SetUpTestSuite hides this one and has to call InitBoard itself, as Chess960 does.
class BoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board::InitBoard(); }
};

// EXPECT is used because ASSERT can't stand in a function that returns a value: after a parse
// error the test is marked failed but goes on with the board as the parser left it.
inline board::Board FromFEN(const std::string& fen) {
    board::Board b{};
    const std::string error = b.ParseFEN(fen);
    EXPECT_EQ(error, "") << fen;
    return b;
}

inline board::Bitboard Squares(std::initializer_list<board::Square> list) {
    board::Bitboard b = 0;
    // The one is a Bitboard before the shift, since a plain int can't be shifted as far as square
    // 63. A square listed twice just sets the same bit again.
    for (board::Square s : list) b |= board::Bitboard{1} << s;
    return b;
}

inline std::vector<std::string> Texts(const board::MoveList& moves) {
    std::vector<std::string> texts;
    for (int i = 0; i < moves.Index; ++i) texts.push_back(moves.List[i].MoveToString());
    return texts;
}

// Every field that must come back after a move is taken back (Nodes aside).
inline void ExpectSamePosition(const board::Board& a, const board::Board& b, const std::string& context) {
    EXPECT_EQ(a.Hash, b.Hash) << context;
    EXPECT_EQ(a.WhiteToMove, b.WhiteToMove) << context;
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 7; ++p) EXPECT_EQ(a.Bitboards[c][p], b.Bitboards[c][p]) << context << " " << c << p;
    EXPECT_EQ(a.Enpassant, b.Enpassant) << context;
    EXPECT_EQ(a.Castling, b.Castling) << context;
    EXPECT_EQ(a.CastleRooks, b.CastleRooks) << context;
    EXPECT_EQ(a.HalfmoveClock, b.HalfmoveClock) << context;
    EXPECT_EQ(a.friends, b.friends) << context;
    EXPECT_EQ(a.enemies, b.enemies) << context;
    EXPECT_EQ(a.occupied, b.occupied) << context;
    EXPECT_EQ(a.unMakeInfoIndex, b.unMakeInfoIndex) << context;
    EXPECT_EQ(a.Ply, b.Ply) << context;
    EXPECT_EQ(a.Material.opening, b.Material.opening) << context;
    EXPECT_EQ(a.Material.endGame, b.Material.endGame) << context;
    EXPECT_EQ(a.Material.phase, b.Material.phase) << context;
    // Entries at or above the index are leftovers of moves already taken back and may differ
    // between equal positions, so they aren't compared. The cap keeps the loop within MaxPly
    // entries.
    const int64_t used = std::min<int64_t>(a.unMakeInfoIndex, board::MaxPly);
    for (int64_t i = 0; i < used; ++i) {
        EXPECT_EQ(a.unMakeInfoList[i].Hash, b.unMakeInfoList[i].Hash) << context;
        EXPECT_EQ(a.unMakeInfoList[i].Castling, b.unMakeInfoList[i].Castling) << context;
        EXPECT_EQ(a.unMakeInfoList[i].Enpassant, b.unMakeInfoList[i].Enpassant) << context;
        EXPECT_EQ(a.unMakeInfoList[i].HalfmoveClock, b.unMakeInfoList[i].HalfmoveClock) << context;
    }
}

}  // namespace boardtest
