/*
 * Builds expected values for tests of the text protocol and collects the program's actual output.
 * Legal moves come from trying each pseudo-legal move on a board, so expectations rest on the
 * board package alone. Output is caught at descriptor level: the constructor diverts it to a
 * temporary file, and Finish puts it back and splits the text into lines.
 */
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "board/board.h"
#include "board/parsers.h"
#include "search/game/tunables.h"

namespace uci_test {

std::set<std::string> LegalMoveTexts(const std::string& fen, const std::vector<std::string>& moves) {
    board::Board b{};
    // ParseFEN returns an error text, so a non-empty result means the position was refused.
    if (!b.ParseFEN(fen).empty()) throw std::invalid_argument("bad FEN " + fen);
    for (const std::string& text : moves) {
        const board::Move m = board::ParseMove(b, text);
        if (m.IsEmpty()) throw std::invalid_argument("no move " + text);
        b.MakeMove(m);
    }
    return LegalMoveTexts(b);
}

std::set<std::string> LegalMoveTexts(board::Board& b) {
    std::set<std::string> legal;
    board::MoveList list;
    b.GeneratePseudoMoves(list);
    // Read before any move is made, so the check below tests the king of the side that moved.
    const board::Color mover = b.WhiteToMove;
    for (int i = 0; i < list.Index; ++i) {
        b.MakeMove(list.List[i]);
        if (!b.IsUnderAttack(b.KingSquare(mover), mover)) legal.insert(list.List[i].MoveToString());
        b.UnMakeMove(list.List[i]);
    }
    return legal;
}

std::vector<std::string> KnightShuffle(int plies) {
    static const char* const cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<std::string> moves;
    for (int i = 0; i < plies; ++i) moves.emplace_back(cycle[i % 4]);
    return moves;
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return text;
}

StdoutCapture::StdoutCapture() {
    // Text buffered earlier must reach the real output, or it would land in the capture.
    std::fflush(stdout);
    char name[] = "/tmp/kestrum-stdout-XXXXXX";
    file_ = mkstemp(name);
    if (file_ < 0) throw std::runtime_error("mkstemp failed");
    // Only the name goes; the file lives until its descriptor is closed.
    unlink(name);
    saved_ = dup(STDOUT_FILENO);
    dup2(file_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() { Finish(); }

std::vector<std::string> StdoutCapture::Finish() {
    std::vector<std::string> lines;
    // A negative saved_ marks a finished capture, so the destructor may follow an explicit Finish.
    if (saved_ < 0) return lines;
    // Flushed while still diverted, or buffered text would miss the file.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
    std::string text;
    char chunk[4096];
    // Duplicated descriptors share one offset, left at the end by the writes.
    lseek(file_, 0, SEEK_SET);
    for (ssize_t n; (n = read(file_, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(file_);
    file_ = -1;
    size_t start = 0;
    // Empty lines are kept: "a\n\nb\n" gives "a", "" and "b".
    for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    // An unterminated tail would be a broken reply; keep it visible.
    if (start < text.size()) lines.push_back(text.substr(start) + "<no line feed>");
    return lines;
}

std::vector<std::string> WithTunableOptions(std::vector<std::string> answer) {
    std::vector<std::string> lines;
    for (const search::game::Tunable& t : search::game::tunables())
        lines.push_back(std::string("option name ") + t.name + " type spin default " + std::to_string(t.defaultValue) +
                        " min " + std::to_string(t.min) + " max " + std::to_string(t.max));
    // Without "uciok" the options go at the end.
    auto end = std::find(answer.begin(), answer.end(), "uciok");
    answer.insert(end, lines.begin(), lines.end());
    return answer;
}

bool IsTunableOption(const std::string& name) {
    for (const search::game::Tunable& t : search::game::tunables())
        if (name == t.name) return true;
    return false;
}

}  // namespace uci_test
