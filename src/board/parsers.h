// Text forms: FEN positions, square names, move text, and the white-space splitting they share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board.h"

namespace board {

inline constexpr const char* StartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char* MoveNotFoundError = "error: movimiento no encontrado válido";

// White space is ASCII space, tab, line feed, vertical tab, form feed, carriage
// return and the Unicode space characters (in UTF-8).
std::string_view TrimSpace(std::string_view text);
std::vector<std::string> SplitFields(std::string_view text);

// Piece code of a placement letter: type for white letters, type + 7 for black, 0 otherwise.
uint8_t charToPiece(char32_t c);

struct SquareResult {
    Square square;
    std::string error;  // empty on success
};
SquareResult StringToSquare(std::string_view s);

// Whether text has the form of a move: two squares and an optional promotion
// letter (q, r, b, n), nothing more.
bool IsMoveText(std::string_view text);

// The generated move of b whose squares and promotion match the text; an empty
// move (0) when none does. Generating also saves b's unmake record.
// With kingTakesRook a castling is named by the king's square and its rook's
// (Chess960's notation), and the king's target names no castling.
Move ParseMove(Board& b, std::string_view movestr, bool kingTakesRook = false);

// A move's text: castling as the king taking its own rook when kingTakesRook is set.
std::string MoveText(Move move, const Board& b, bool kingTakesRook);

// The position as FEN, castling rights in Shredder-FEN (the rooks' files) or X-FEN
// (KQkq, a file letter only for a rook with another beyond it).
std::string WriteFEN(const Board& b, bool shredder, int fullmove = 1);

// Reads a Chess960 castling field onto a board whose pieces are placed.
void readCastling960(Board& b, const std::string& field);

}  // namespace board
