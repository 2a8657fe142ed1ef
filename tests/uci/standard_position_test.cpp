// The standard dialect's "position fen": an en passant square is kept only where a
// double step could have made it and a pawn can take on it.
#include <gtest/gtest.h>

#include <string>

#include "board/init.h"
#include "board/parsers.h"
#include "test_support.h"
#include "uci/standardPosition.h"
#include "uci/uci.h"

namespace {

TEST(UciStandardPosition, EnPassantSquares) {
    board::InitBoard();
    struct Case {
        const char* name;
        std::string fen;
        const char* capture;  // the en passant capture the square would allow; nullptr when
                              // the move is legal anyway or not a pawn's
        bool kept;
    };
    const Case cases[] = {
        {"a double step that a pawn can answer", "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 2", "d5c6",
         true},
        {"Black to take", "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", "d4e3", true},
        // c7 is occupied: no pawn came from there.
        {"the start square occupied", "rnbqkbnr/ppBppppp/8/2pP4/8/8/PPP1PPPP/RNBQK1NR w KQkq c6 0 1", "d5c6", false},
        // d5c6 takes the knight there, en passant or not.
        {"the square itself occupied", "rnbqkbnr/pp1ppppp/2n5/2pP4/8/8/PPP1PPPP/R1BQKBNR w KQkq c6 0 1", nullptr,
         false},
        {"no pawn in front of it", "rnbqkbnr/pp1ppppp/8/2bP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 1", "d5c6", false},
        // d4c5 is a plain capture.
        {"no pawn to take", "rnbqkbnr/pp1ppppp/8/2p5/3P4/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 1", nullptr, false},
        {"the mover's own rank", "rnbqkbnr/pp1ppppp/8/8/2pP4/8/PPP1PPPP/RNBQKBNR w KQkq d3 0 1", "c4d3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uci::handleStandardPosition(board::SplitFields("position fen " + c.fen));
        EXPECT_EQ(uci::boardUCI.Enpassant != 0, c.kept);
        // The capture on the square is legal exactly when the square is kept.
        if (c.capture != nullptr) {
            EXPECT_EQ(uci_test::LegalMoveTexts(uci::boardUCI).count(c.capture) > 0, c.kept);
        }
    }
}

}  // namespace
