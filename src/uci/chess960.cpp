/*
 * Checks a castling field letter by letter against the pieces on the board, and writes moves in
 * the notation fixed for the current search. The check returns its first finding as text and keeps
 * no state. The notation half holds a board and a flag at file scope, so setMoveNotation has to
 * run before moveText is used for a search's lines.
 */
#include "uci/chess960.h"

#include "board/parsers.h"

namespace uci {

namespace {

// Set by the command loop before a search starts, read by the search's thread.
board::Board notationBoard{};
bool kingTakesRook = false;

}  // namespace

std::string castlingProblem960(const std::string& field, const board::Board& pieces) {
    if (field == "-") return "";
    const std::string name = "the castling field '" + field + "'";
    if (field.empty() || field.size() > 4) return name + " has not 1 to 4 letters";
    bool taken[2][2] = {};
    // The letters may come in any order, and each is resolved to one rook square; the first one
    // that fails ends the check.
    for (char c : field) {
        const bool white = c >= 'A' && c <= 'Z';
        const char lower = static_cast<char>(white ? c - 'A' + 'a' : c);
        if (lower != 'k' && lower != 'q' && (lower < 'a' || lower > 'h'))
            return name + " has '" + std::string(1, c) + "', not a letter of KQkq or a file";
        const board::Color color = white ? board::White : board::Black;
        const std::string colour = white ? "white" : "black";
        const char rank = white ? '1' : '8';
        // The a-file square of the colour's back rank. Black's 'c' becomes 56 + 2 = 58.
        const int base = white ? 0 : 56;
        const board::Square king = pieces.KingSquare(color);
        // A king square of 64 or more is turned away here, before the spans below are built from
        // it.
        if (king >= 64 || king / 8 != base / 8)
            return name + " has '" + std::string(1, c) + "' but the " + colour + " king is not on rank " + rank;
        const board::Bitboard rooks = pieces.Bitboards[color][board::Rook] & (board::Rank1 << base);
        const board::Bitboard kingSide = rooks & ~board::SquareSpan(static_cast<board::Square>(base), king);
        const board::Bitboard queenSide = rooks & board::SquareSpan(static_cast<board::Square>(base), king);
        int rook = -1;
        // The outermost rook counts: with the king on 4 and rooks on 5 and 7, 'K' picks 7.
        if (lower == 'k' && kingSide) rook = board::HighestBit(kingSide);
        else if (lower == 'q' && queenSide) rook = board::LowestBit(queenSide);
        else if (lower >= 'a' && lower <= 'h' && (rooks >> (base + lower - 'a') & 1)) rook = base + lower - 'a';
        if (rook < 0) {
            if (lower == 'k' || lower == 'q')
                return name + " has '" + std::string(1, c) + "' but no " + colour + " rook stands on rank " + rank +
                       (lower == 'k' ? " on the king's h-side" : " on the king's a-side");
            return name + " has '" + std::string(1, c) + "' but no " + colour + " rook stands on " +
                   std::string(1, lower) + rank;
        }
        const int side = rook > king ? board::CastleShort : board::CastleLong;
        // Two letters can name the same rook: with the king on e1 and a rook on h1, "KH" passes
        // the rook test twice and is refused here.
        if (taken[color][side])
            return name + " gives " + colour + " two rights on the " + (side == board::CastleShort ? "h" : "a") +
                   "-side of the king";
        taken[color][side] = true;
    }
    return "";
}

void setMoveNotation(const board::Board& b, bool chess960) {
    notationBoard.CastleRooks = b.CastleRooks;
    kingTakesRook = chess960;
}

std::string moveText(board::Move move) { return board::MoveText(move, notationBoard, kingTakesRook); }

}  // namespace uci
