// Shared helpers for the front-end tests: legal move sets from the board package,
// and capturing what the process writes to its standard output.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "board/board.h"

namespace uci_test {

// The text of every legal move of b; every move tried is taken back again.
std::set<std::string> LegalMoveTexts(board::Board& b);

// The text of every legal move after playing moves (a short list) from fen.
std::set<std::string> LegalMoveTexts(const std::string& fen, const std::vector<std::string>& moves = {});

// The game text "g1f3 g8f6 f3g1 f6g8 ..." of plies knight moves; every four of
// them come back to the position they started from.
std::vector<std::string> KnightShuffle(int plies);

std::string Join(const std::vector<std::string>& words);

// answer, an answer to "uci", with the lines a tuning build (KESTRUM_TUNE) adds for
// its search constants before "uciok"; unchanged in any other build.
std::vector<std::string> WithTunableOptions(std::vector<std::string> answer);

// Whether name is one of a tuning build's search constants.
bool IsTunableOption(const std::string& name);

// Redirects file descriptor 1 into a temporary file until Finish.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores standard output and returns the lines written meanwhile.
    std::vector<std::string> Finish();

private:
    int saved_ = -1;
    int file_ = -1;
};

}  // namespace uci_test
