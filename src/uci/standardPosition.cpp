/*
 * Turns a "position" line into the board, ply count and key history that a following "go" reads.
 * The FEN's fields are checked as text first, then its castling and en passant claims are measured
 * against the pieces, and a rewritten FEN is parsed into a separate board. The moves are played on
 * that board one by one, each tested for legality. The shared state is replaced after the last
 * move has passed, so a refused line changes none of it. A running search has to be stopped before
 * that state is replaced, as the command table does.
 */
#include "uci/standardPosition.h"

#include <algorithm>

#include "board/parsers.h"
#include "search/legal.h"
#include "uci/chess960.h"
#include "uci/dialect.h"
#include "uci/gameHistory.h"
#include "uci/go.h"
#include "uci/options.h"
#include "uci/position.h"
#include "uci/uci.h"

namespace uci {

namespace {

// Plies from the start of the game to boardUCI, including those implied by a FEN's move number;
// "go" passes it to the time planning.
int gamePly = 0;      // the command loop's alone
GameHistory history;  // the command loop's alone

// Refuses empty text and signs. Length is unlimited, so a caller that needs the value must guard
// against overflow itself.
bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Digits only, worth at most most (leading zeros allowed, any length).
bool countUpTo(const std::string& text, unsigned most) {
    if (!allDigits(text)) return false;
    unsigned value = 0;
    for (char c : text) {
        // The test after each digit keeps value at or below most before the next multiplication,
        // so a long string cannot overflow. With most 255, "300" goes 3, 30, 300 and fails, while
        // "0255" passes.
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > most) return false;
    }
    return true;
}

// Walks the rows from rank 8 down and returns the first problem found, or an empty string. Exactly
// one king a side is required here because later steps look up a king's square.
std::string placementProblem(const std::string& placement) {
    int rank = 8, kings[2] = {0, 0};
    size_t start = 0;
    for (;;) {
        const size_t slash = placement.find('/', start);
        const std::string row = placement.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Eight rows bring rank to 0, so a ninth is refused before its contents are read. Too few
        // are caught after the loop: "8/8" leaves rank at 6 and is reported as 2 ranks.
        if (rank < 1) return "the piece placement has more than 8 ranks";
        int squares = 0;
        for (char c : row) {
            if (c >= '1' && c <= '8') {
                squares += c - '0';
                continue;
            }
            const uint8_t code = board::charToPiece(static_cast<unsigned char>(c));
            if (code == 0) return "the piece placement has '" + std::string(1, c) + "', which is no piece";
            // Black's piece codes are White's plus 7, here and in the king counts below.
            if ((code == board::Pawn || code == board::Pawn + 7) && (rank == 1 || rank == 8))
                return "the piece placement has a pawn on rank " + std::to_string(rank);
            if (code == board::King) ++kings[board::White];
            if (code == board::King + 7) ++kings[board::Black];
            ++squares;
        }
        if (squares != 8)
            return "rank " + std::to_string(rank) + " of the piece placement has " + std::to_string(squares) +
                   " squares, not 8";
        --rank;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (rank != 0) return "the piece placement has " + std::to_string(8 - rank) + " ranks, not 8";
    if (kings[board::White] != 1)
        return "the piece placement has " + std::to_string(kings[board::White]) + " white kings, not 1";
    if (kings[board::Black] != 1)
        return "the piece placement has " + std::to_string(kings[board::Black]) + " black kings, not 1";
    return "";
}

// The castling letters whose king and rook stand on their squares: a right without
// them would castle a piece that is not there.
std::string castlingOnBoard(const std::string& field, const board::Board& b) {
    if (field == "-") return field;
    const auto at = [&](board::Color color, board::Piece piece, int square) {
        return (b.Bitboards[color][piece] >> square) & 1;
    };
    std::string kept;
    for (char c : field) {
        const bool white = c == 'K' || c == 'Q';
        const board::Color color = white ? board::White : board::Black;
        // Squares count from a1 = 0 along each rank to h8 = 63, so 4 and 60 are e1 and e8. A
        // letter other than K, Q or k is taken as q, which relies on fenProblem having checked the
        // field. Without a rook on h1, "KQkq" becomes "Qkq".
        const int king = white ? 4 : 60;
        const int rook = (c == 'K' ? 7 : c == 'Q' ? 0 : c == 'k' ? 63 : 56);
        if (at(color, board::King, king) && at(color, board::Rook, rook)) kept += c;
    }
    return kept.empty() ? "-" : kept;
}

// The en passant square if a double step could just have made it and a pawn of the
// side to move could take there; "-" otherwise, so that the same position reads the
// same whatever square an interface wrote.
std::string enPassantOnBoard(const std::string& field, const board::Board& b) {
    if (field == "-") return field;
    // With White to move, "e6" gives square 44, landed 36 (e5) and from 52 (e7); a white pawn on
    // 35 or 37 could take. The field must already have passed fenProblem, since both characters
    // are read unchecked.
    const int square = (field[1] - '1') * 8 + (field[0] - 'a');
    const board::Color mover = b.WhiteToMove;
    const int forward = mover == board::White ? 8 : -8;  // the mover's way up the board
    const int landed = square - forward;                 // where the pawn stands now
    const int from = square + forward;                   // where it started
    // White takes towards rank 6 and Black towards rank 3, so the other rank cannot belong to the
    // last move.
    if ((mover == board::White) != (field[1] == '6')) return "-";
    const board::Color other = mover ^ 1;
    if ((b.occupied >> square) & 1 || (b.occupied >> from) & 1) return "-";
    if (!((b.Bitboards[other][board::Pawn] >> landed) & 1)) return "-";
    const int file = square % 8;
    // The file tests stop a wrap round the board's edge: for a pawn on a5 (32), landed - 1 would
    // be h4.
    const bool taker = (file > 0 && (b.Bitboards[mover][board::Pawn] >> (landed - 1)) & 1) ||
                       (file < 7 && (b.Bitboards[mover][board::Pawn] >> (landed + 1)) & 1);
    return taker ? field : "-";
}

}  // namespace

// Checks the text field by field and returns the first problem, or an empty string. The count
// comes first because the code below indexes four fields.
std::string fenProblem(const std::vector<std::string>& fields) {
    if (fields.size() < 4)
        return "a FEN needs at least 4 fields (placement, side to move, castling, en passant), not " +
               std::to_string(fields.size());
    if (fields.size() > 6) return "a FEN has at most 6 fields, not " + std::to_string(fields.size());
    if (std::string problem = placementProblem(fields[0]); !problem.empty()) return problem;
    if (fields[1] != "w" && fields[1] != "b") return "the side to move is '" + fields[1] + "', not w or b";
    const std::string& castling = fields[2];
    // Chess960's castling field is read against the pieces (readStandardFen).
    bool castlingOk = engineOptions().chess960 || castling == "-" || (castling.size() <= 4 && !castling.empty());
    // Finding a letter at an earlier index means it is repeated: in "KK" the second K is found at
    // 0, not 1. The order of the letters is free.
    for (size_t i = 0; castlingOk && castling != "-" && !engineOptions().chess960 && i < castling.size(); ++i)
        castlingOk = std::string("KQkq").find(castling[i]) != std::string::npos && castling.find(castling[i]) == i;
    if (!castlingOk) return "the castling field is '" + castling + "', not - or letters of KQkq";
    const std::string& ep = fields[3];
    const bool epOk = ep == "-" || (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6'));
    if (!epOk) return "the en passant field is '" + ep + "', not - or a square on rank 3 or 6";
    if (fields.size() >= 5 && !countUpTo(fields[4], 255))
        return "the halfmove clock is '" + fields[4] + "', not a number from 0 to 255";
    if (fields.size() >= 6 && !allDigits(fields[5])) return "the fullmove number is '" + fields[5] + "', not a number";
    return "";
}

// Returns an empty string on success. The later checks run after out has been overwritten, so pass
// a board that can be thrown away on failure.
std::string readStandardFen(const std::vector<std::string>& fields, board::Board& out) {
    if (std::string problem = fenProblem(fields); !problem.empty()) return problem;
    // The pieces first, to see which castling rights they allow.
    board::Board pieces{};
    // Castling and en passant are left blank, as these are the claims still to be tested against
    // the pieces.
    pieces.ParseFEN(fields[0] + " " + fields[1] + " - - 0 1");
    const bool chess960 = engineOptions().chess960;
    if (chess960)
        if (std::string problem = castlingProblem960(fields[2], pieces); !problem.empty()) return problem;
    const std::string rights = chess960 ? fields[2] : castlingOnBoard(fields[2], pieces);
    const std::string fen = fields[0] + " " + fields[1] + " " + rights + " " + enPassantOnBoard(fields[3], pieces) +
                            " " + (fields.size() >= 5 ? fields[4] : "0") + " " + (fields.size() >= 6 ? fields[5] : "1");
    out = board::Board{};
    if (std::string error = out.ParseFEN(fen, chess960); !error.empty()) return error;
    const board::Color other = out.GetEnemyColor();
    // Such a position would let the side to move capture the king.
    if (out.IsUnderAttack(out.KingSquare(other), other)) return "the side not to move is in check";
    return "";
}

void handleStandardPosition(const std::vector<std::string>& tokens) {
    const auto refuse = [](const std::string& why) { reportMessage(why + "; the position is unchanged"); };
    if (tokens.size() < 2) return refuse("position needs startpos or fen");
    // Without "moves" this is the end of the line, so the FEN fields below run up to it in either
    // case.
    const auto movesAt = std::find(tokens.begin() + 1, tokens.end(), "moves");
    // Built aside, so that a line that cannot be followed leaves boardUCI whole.
    board::Board next{};
    int plies = 0;
    if (tokens[1] == "startpos") {
        if (movesAt != tokens.begin() + 2 && tokens.size() > 2)
            return refuse("position startpos takes moves, not '" + tokens[2] + "'");
        next.ParseFEN(board::StartFEN);
    } else if (tokens[1] == "fen") {
        const std::vector<std::string> fields(tokens.begin() + 2, movesAt);
        if (std::string problem = readStandardFen(fields, next); !problem.empty())
            return refuse("position fen: " + problem);
        // A missing number counts as 1, and the clamp keeps the doubled value within an int. Move
        // 12 with Black to move gives 2 * 11 + 1 = 23 plies.
        const int64_t moveNumber = fields.size() >= 6 ? parseSaturated(fields[5]).value_or(1) : 1;
        plies =
            static_cast<int>(2 * (std::clamp<int64_t>(moveNumber, 1, 100000) - 1)) + (next.WhiteToMove == board::Black);
    } else {
        return refuse("position needs startpos or fen, not '" + tokens[1] + "'");
    }

    GameHistory played;
    played.reset(next);
    int number = 0;
    // The end is tested first because stepping past it is not allowed; "moves" with nothing after
    // it plays no move.
    for (auto it = movesAt == tokens.end() ? tokens.end() : movesAt + 1; it != tokens.end(); ++it) {
        ++number;
        const board::Move move =
            board::IsMoveText(*it) ? board::ParseMove(next, *it, engineOptions().chess960) : board::Move{};
        if (!search::isLegalMove(next, move))
            return refuse("position: move " + std::to_string(number) + " '" + *it + "' is not legal there");
        next.MakeMove(move);
        if (next.unMakeInfoIndex >= gameStackRebase) next.unMakeInfoIndex = 0;
        played.add(next);
    }
    // No refusal can happen from here on, so board, ply count and history change together and
    // describe the same game.
    boardUCI = next;
    gamePly = plies + number;
    history = std::move(played);
}

int standardGamePly() { return gamePly; }

// A reference to the live history, whose contents change with the next accepted position or new
// game. "go" hands its data pointer on to the search.
const std::vector<uint64_t>& standardGameKeys() { return history.keys; }

void setStartPosition() {
    gamePly = 0;
    boardUCI = board::Board{};
    boardUCI.ParseFEN(board::StartFEN);
    history.reset(boardUCI);
}

}  // namespace uci
