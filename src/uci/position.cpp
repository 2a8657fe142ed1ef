#include "uci/position.h"

#include "board/parsers.h"
#include "uci/dialect.h"
#include "uci/worker.h"
#include "uci/uci.h"

namespace uci {

namespace {

// Plays the move texts from index first on; an unknown move ends the list, keeping
// the moves before it.
void playMoves(const std::vector<std::string>& tokens, size_t first) {
    for (size_t i = first; i < tokens.size(); ++i) {
        const board::Move move = board::ParseMove(boardUCI, tokens[i]);
        if (move.IsEmpty()) {
            reportMessage(std::string(board::MoveNotFoundError) + " " + tokens[i]);
            return;
        }
        boardUCI.MakeMove(move);
        if (boardUCI.unMakeInfoIndex >= gameStackRebase) boardUCI.unMakeInfoIndex = 0;
    }
}

}  // namespace

void handlePosition(const std::vector<std::string>& tokens) {
    waitForSearch();
    if (tokens.size() < 2) {
        reportMessage("Error: Missing parameters for position command");
        return;
    }

    size_t movesAt = 2;  // where "moves" may stand
    if (tokens[1] == "startpos") {
        boardUCI = board::Board{};
        boardUCI.ParseFEN(board::StartFEN);
    } else if (tokens[1] == "fen") {
        if (tokens.size() < 8) {
            reportMessage("Error: Invalid FEN string for position command");
            return;
        }
        // Everything after "fen"; the reader looks at the first fields only.
        std::string fen;
        for (size_t i = 2; i < tokens.size(); ++i) {
            if (i > 2) fen += ' ';
            fen += tokens[i];
        }
        boardUCI = board::Board{};
        boardUCI.ParseFEN(fen);
        movesAt = 8;
    } else {
        // The moves that may follow still go onto the position already set.
        reportMessage("Error: Invalid parameters for position command");
    }

    if (movesAt < tokens.size() && tokens[movesAt] == "moves") playMoves(tokens, movesAt + 1);
}

}  // namespace uci
