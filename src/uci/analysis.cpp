/*
 * Turns a board into lines of text, returned as vectors of strings; nothing is printed here. One
 * function draws the position, one breaks the evaluation down by term, and one counts the move
 * tree under each root move. They share no state. The first two leave the board const, while the
 * perft one plays moves on the caller's board and takes each back before the next.
 */
#include "uci/analysis.h"

#include <cinttypes>
#include <cstdio>

#include "board/parsers.h"
#include "board/perft.h"
#include "evaluation/game/terms.h"

namespace uci {

namespace {

std::string formatted(const char* format, auto... values) {
    // snprintf cuts longer text to 159 characters. The values pass as C varargs, so each must
    // match its format specifier.
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::vector<std::string> boardLines(const board::Board& b, int gamePly, bool chess960) {
    std::vector<std::string> lines;
    const std::string border = "  +---+---+---+---+---+---+---+---+";
    lines.push_back(border);
    for (int rank = 7; rank >= 0; --rank) {
        std::string row = std::to_string(rank + 1) + " |";
        for (int file = 0; file < 8; ++file) {
            // Squares count from a1 = 0 along the ranks: rank 7, file 4 gives 60, e8.
            const auto square = static_cast<board::Square>(8 * rank + file);
            char letter = ' ';
            for (board::Color color : {board::White, board::Black}) {
                const board::Piece piece = b.GetPiece(square, color);
                // The piece code indexes the string, and adding 32 makes Black's letter lowercase:
                // 'N' (78) becomes 'n' (110).
                if (piece != board::None)
                    letter = static_cast<char>("?PNBRQK"[piece] + (color == board::Black ? 'a' - 'A' : 0));
            }
            row += ' ';
            row += letter;
            row += " |";
        }
        lines.push_back(row);
        lines.push_back(border);
    }
    lines.push_back("    a   b   c   d   e   f   g   h");
    lines.push_back("");
    // Two plies make one full move: plies 0 and 1 give move 1, ply 2 gives move 2.
    lines.push_back("Fen: " + board::WriteFEN(b, chess960, gamePly / 2 + 1));
    lines.push_back(formatted("Key: %016" PRIX64, b.Hash));
    lines.push_back(std::string("To move: ") + (b.WhiteToMove == board::White ? "white" : "black"));
    return lines;
}

std::vector<std::string> evalLines(const board::Board& b) {
    using namespace evaluation::game;
    Trace trace;
    const int fromMover = evaluate(b, trace);
    std::vector<std::string> lines;
    lines.push_back("term                    mg      eg   (White's less Black's, centipawns)");
    int mgSum = 0, egSum = 0;
    for (const TermInfo& term : termInfo) {
        int mg = 0, eg = 0;
        // Each term owns one contiguous slice, at the same indices in coef and weights.
        for (int i = term.offset; i < term.offset + term.size; ++i) {
            mg += trace.coef[i] * mgOf(weights[i]);
            eg += trace.coef[i] * egOf(weights[i]);
        }
        // Summed before the zero test, so the total covers every term while rows of two zeros are
        // left out.
        mgSum += mg;
        egSum += eg;
        if (mg != 0 || eg != 0) lines.push_back(formatted("%-20s %6d  %6d", term.name, mg, eg));
    }
    lines.push_back(formatted("%-20s %6d  %6d", "total", mgSum, egSum));
    if (trace.special)
        lines.push_back("scored by an endgame rule, not by the terms (a drawn ending, or a mate to drive)");
    lines.push_back(formatted("phase %d/256 middlegame, endgame scale %d/64, fifty-move fade %d/200", trace.phase,
                              trace.scale, trace.fade));
    lines.push_back(formatted("score %d cp from White's side, %d cp for the side to move", trace.score, fromMover));
    return lines;
}

std::vector<std::string> perftLines(board::Board& b, int depth, bool chess960) {
    std::vector<std::string> lines;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    const board::Color mover = b.WhiteToMove;
    uint64_t total = 0;
    for (int i = 0; i < moves.Index; ++i) {
        const board::Move move = moves.List[i];
        // Taken before the move is made, since the text is derived from the board it is played on.
        const std::string text = board::MoveText(move, b, chess960);
        b.MakeMove(move);
        // Generated moves may leave the mover's own king attacked; those are neither listed nor
        // counted, but still unmade below.
        if (!b.IsUnderAttack(b.KingSquare(mover), mover)) {
            const uint64_t count = board::Perft(b, depth - 1);
            total += count;
            lines.push_back(text + ": " + std::to_string(count));
        }
        b.UnMakeMove(move);
    }
    lines.push_back("");
    lines.push_back("Nodes searched: " + std::to_string(total));
    return lines;
}

}  // namespace uci
