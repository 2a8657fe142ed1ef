/*
 * Converts between text and board state in both directions: white-space splitting, square names,
 * FEN positions and move text. Reading a FEN splits it into fields, places the pieces, then
 * settles castling rights and the en-passant square, and last derives the occupancy sets, hash and
 * material. That order matters, because the Chess960 castling reader and the en-passant check look
 * at the pieces already placed. Move text is not decoded into a move on its own: it is matched
 * against the moves generated for the board. FEN and square errors come back as text, empty on
 * success.
 */
#include "parsers.h"

#include <cstdio>

namespace board {

namespace {

// Decodes one UTF-8 code point at text[i], advancing i; a malformed byte stands
// for itself as one replacement character.
char32_t nextCodePoint(std::string_view text, size_t& i) {
    // Plain char may be signed, and a byte from 0x80 up would then be negative and pass the ASCII
    // test below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut short by the end of the text consumes one byte only. Every path advances i by
    // at least one, which is what ends the callers' loops.
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        // Each continuation byte must look like 10xxxxxx and adds six bits. The bytes C2 A0 give 2
        // from the lead, then 2 * 64 + 0x20 = 0xA0, the no-break space.
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead is skipped, so the bytes after a broken sequence are decoded again in
            // their own right.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return cp;
}

// Takes decoded code points, not bytes: a lone byte 0xA0 arrives here as 0xFFFD and is no space.
bool isSpace(char32_t c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

// Plain substitution of the first %s, not printf, so percent signs inside value are copied as they
// stand.
std::string format(const char* pattern, std::string_view value) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

// The result is a view into the caller's text and must not outlive it. Text that is all space
// gives an empty view.
std::string_view TrimSpace(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        // Decoding advances a copy, so begin stays on the first byte of the character that stops
        // the loop.
        size_t next = begin;
        if (!isSpace(nextCodePoint(text, next))) break;
        begin = next;
    }
    // Trailing space: scan forward, remembering where the last non-space ended.
    size_t end = begin, i = begin;
    while (i < text.size()) {
        const char32_t c = nextCodePoint(text, i);
        // i is already past c, so a multi-byte character is kept whole. For " a b " begin is 1 and
        // end becomes 4 after the b, which leaves "a b".
        if (!isSpace(c)) end = i;
    }
    return text.substr(begin, end - begin);
}

// A run of spaces separates once, and leading or trailing space makes no empty field. The fields
// are copies, independent of text.
std::vector<std::string> SplitFields(std::string_view text) {
    std::vector<std::string> fields;
    size_t i = 0, start = 0;
    bool inField = false;
    while (i < text.size()) {
        // Decoding moves i past the space, so the field's end has to be remembered first.
        const size_t at = i;
        const bool space = isSpace(nextCodePoint(text, i));
        if (space && inField) {
            fields.emplace_back(text.substr(start, at - start));
            inField = false;
        } else if (!space && !inField) {
            start = at;
            inField = true;
        }
    }
    if (inField) fields.emplace_back(text.substr(start));
    return fields;
}

uint8_t charToPiece(char32_t c) {
    switch (c) {
        case 'P': return 1;
        case 'N': return 2;
        case 'B': return 3;
        case 'R': return 4;
        case 'Q': return 5;
        case 'K': return 6;
        case 'p': return 8;
        case 'n': return 9;
        case 'b': return 10;
        case 'r': return 11;
        case 'q': return 12;
        case 'k': return 13;
        default: return 0;
    }
}

// Squares count from a1 = 0 along the ranks to h8 = 63: "e4" is 4 + 8 * 3 = 28. A failure also
// returns square 0, so only the error text tells it from a1.
SquareResult StringToSquare(std::string_view s) {
    if (s.size() != 2 || s[0] < 'a' || s[0] > 'h' || s[1] < '1' || s[1] > '8')
        return {0, format("string is invalid: %s", s)};
    return {static_cast<Square>((s[0] - 'a') + 8 * (s[1] - '1')), ""};
}

std::string Move::MoveToString() const {
    std::string text;
    text += static_cast<char>('a' + From() % 8);
    text += static_cast<char>('1' + From() / 8);
    text += static_cast<char>('a' + To() % 8);
    text += static_cast<char>('1' + To() / 8);
    switch (Promotion()) {
        case Queen: text += 'q'; break;
        case Rook: text += 'r'; break;
        case Bishop: text += 'b'; break;
        case Knight: text += 'n'; break;
        default: break;
    }
    return text;
}

namespace {

// Holds for castling moves only: the king starts on its own back rank, so a start square from A8
// up means Black.
Square castlingColorOf(Move move) { return move.From() >= A8 ? Black : White; }

// Any flag but KingCastle reads as long, so callers test isCastling first.
uint8_t castlingSideOf(Move move) { return move.Flag() == KingCastle ? CastleShort : CastleLong; }

bool isCastling(Move move) { return move.Flag() == KingCastle || move.Flag() == QueenCastle; }

}  // namespace

void Board::SetCastlingRook(Color color, uint8_t side, Square king, Square rook) {
    const Square base = static_cast<Square>(56 * color);
    const unsigned shift = 16 * color + 8 * side;
    // The rook squares are packed one byte per colour and side. The old byte is cleared before the
    // new square goes in; colour 1 with side 1 uses bits 24 to 31.
    CastleRooks = (CastleRooks & ~(0xFFu << shift)) | (uint32_t{rook} << shift);
    UpdateCastling(castling[color][side]);
    const Square corner = static_cast<Square>(base + (side == CastleShort ? H1 : A1));
    // This only ever raises the flag, so ParseFEN lowers it before reading rights. King on the
    // e-file with the rook in its corner is the standard setup and leaves it alone.
    if (king != base + E1 || rook != corner) Chess960Castling = true;
}

// Shredder-FEN names the rooks' files; X-FEN's KQkq name the outermost rook on that
// side of the king. A right whose king is off the back rank or whose rook is not
// there is dropped, and so is a second right for one side.
void readCastling960(Board& b, const std::string& field) {
    for (char c : field) {
        const bool white = c >= 'A' && c <= 'Z';
        const Color color = white ? White : Black;
        const char lower = static_cast<char>(white ? c - 'A' + 'a' : c);
        const Square base = static_cast<Square>(56 * color);
        const Square king = b.KingSquare(color);
        if (king >= 64 || king / 8 != base / 8) continue;
        const Bitboard rooks = b.Bitboards[color][Rook] & (Rank1 << base);
        // Splits the back-rank rooks at the king: above holds those towards the h-file, below
        // those towards the a-file.
        const Bitboard above = rooks & ~SquareSpan(base, king), below = rooks & SquareSpan(base, king);
        Square rook = NoSquare;
        // With a king on f1 and rooks on g1 and h1, K picks h1 while G picks g1.
        if (lower == 'k' && above) rook = HighestBit(above);
        else if (lower == 'q' && below) rook = LowestBit(below);
        else if (lower >= 'a' && lower <= 'h' && (rooks & SquareBit(base + (lower - 'a'))))
            rook = static_cast<Square>(base + (lower - 'a'));
        if (rook >= 64) continue;
        // The side follows from where the rook stands, so a file letter needs no side of its own.
        const uint8_t side = rook > king ? CastleShort : CastleLong;
        if (b.CanCastle(color, side)) continue;
        b.SetCastlingRook(color, side, king, rook);
    }
}

std::string WriteFEN(const Board& b, bool shredder, int fullmove) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square square = static_cast<Square>(8 * rank + file);
            char letter = 0;
            for (Color color : {White, Black}) {
                const Piece piece = b.GetPiece(square, color);
                if (piece != None) letter = "?PNBRQK"[piece] + (color == Black ? 'a' - 'A' : 0);
            }
            if (letter == 0) {
                ++empty;
                continue;
            }
            // A run of empty squares is written just before the piece that ends it, or after the
            // loop at the end of the rank: a lone white king on the e-file gives "4K3".
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += letter;
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += b.WhiteToMove == White ? " w " : " b ";
    std::string rights;
    for (Color color : {White, Black})
        for (uint8_t side : {CastleShort, CastleLong}) {
            if (!b.CanCastle(color, side)) continue;
            const Square rook = b.CastleRookFrom(color, side);
            const Square base = static_cast<Square>(56 * color);
            // X-FEN names the rook by its file only when another rook stands beyond it.
            const Bitboard rooks = b.Bitboards[color][Rook] & (Rank1 << base);
            // With the right belonging to g1 and another rook on h1, outer is not empty and the
            // letter is G. A plain K would be read back as the h1 rook.
            const Bitboard outer = side == CastleShort ? rooks & ~SquareSpan(base, rook)
                                                       : rooks & SquareSpan(base, rook) & ~SquareBit(rook);
            char letter = static_cast<char>(!shredder && !outer ? (side == CastleShort ? 'k' : 'q') : 'a' + rook % 8);
            if (color == White) letter = static_cast<char>(letter - 'a' + 'A');
            rights += letter;
        }
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    // Zero doubles as "none", since a1 can never be an en-passant square.
    if (b.Enpassant != 0) {
        fen += static_cast<char>('a' + b.Enpassant % 8);
        fen += static_cast<char>('1' + b.Enpassant / 8);
    } else {
        fen += '-';
    }
    fen += ' ' + std::to_string(b.HalfmoveClock) + ' ' + std::to_string(fullmove);
    return fen;
}

std::string MoveText(Move move, const Board& b, bool kingTakesRook) {
    std::string text = move.MoveToString();
    if (!kingTakesRook || !isCastling(move)) return text;
    const Square rook = b.CastleRookFrom(castlingColorOf(move), castlingSideOf(move));
    // Only the target half is replaced: e1g1 becomes e1h1 when the rook stands on h1.
    text[2] = static_cast<char>('a' + rook % 8);
    text[3] = static_cast<char>('1' + rook / 8);
    return text;
}

// Expects a freshly initialised board: placement clears only the squares it fills, and without a
// fifth field the clock keeps its value. A clock error returns with the side to move already set
// but no piece placed.
std::string Board::ParseFEN(const std::string& fen, bool chess960) {
    const std::vector<std::string> fields = SplitFields(fen);
    if (fields.size() < 4 || (fields[1] != "w" && fields[1] != "b"))
        return format("error: FEN string is invalid, %s", fen);
    WhiteToMove = fields[1] == "w" ? White : Black;

    if (fields.size() >= 5) {
        const std::string& clock = fields[4];
        // Leading zeros may run on for any length; the value stops growing once it is
        // past 255, so no length of digits can wrap it back into range.
        const bool digits = clock.find_first_not_of("0123456789") == std::string::npos;
        unsigned value = 0;
        // The largest value reached is 255 * 10 + 9 = 2559, which is then rejected.
        for (char ch : clock)
            if (digits && value <= 255) value = value * 10 + static_cast<unsigned>(ch - '0');
        if (clock.empty() || !digits || value > 255) {
            const std::string reason = digits ? "value out of range" : "invalid syntax";
            return "error parsing HalfmoveClock from FEN: parsing \"" + clock + "\": " + reason;
        }
        HalfmoveClock = static_cast<uint8_t>(value);
    }

    // Placement: no edge is checked; squares past the board (in 8-bit arithmetic) set no bit.
    uint8_t rank = 7, file = 0;
    const std::string& placement = fields[0];
    for (size_t i = 0; i < placement.size();) {
        const char32_t c = nextCodePoint(placement, i);
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file = static_cast<uint8_t>(file + (c - '0'));
        } else {
            const uint8_t code = charToPiece(c);
            // Placement starts at rank 7, file 0, which is square 56, or a8.
            const uint8_t square = static_cast<uint8_t>(file + 8 * rank);
            // A rank that runs past its end can reach a square placed before: a later
            // piece takes it, so no square ever holds two pieces. An unknown character
            // places nothing, so it leaves the square as it is.
            if (code != 0)
                for (auto& colour : Bitboards)
                    for (Bitboard& pieces : colour) pieces &= ~SquareBit(square);
            // Black codes lie 7 above the piece type: 'q' is 12 and goes to index 5, the same as
            // 'Q'.
            if (code <= 7) Bitboards[White][code] = SetBit(Bitboards[White][code], square);
            else Bitboards[Black][code - 7] = SetBit(Bitboards[Black][code - 7], square);
            ++file;
        }
    }

    // The plain KQkq branch relies on these corner rooks; the Chess960 branch overwrites them for
    // each right it accepts.
    CastleRooks = StandardCastleRooks;
    Chess960Castling = false;
    if (chess960) {
        if (fields[2] != "-") readCastling960(*this, fields[2]);
    } else if (fields[2] != "-") {
        for (char c : fields[2]) {
            if (c == 'K') UpdateCastling(castling[White][CastleShort]);
            else if (c == 'Q') UpdateCastling(castling[White][CastleLong]);
            else if (c == 'k') UpdateCastling(castling[Black][CastleShort]);
            else if (c == 'q') UpdateCastling(castling[Black][CastleLong]);
        }
    }

    // A malformed square is not an error here: it yields 0, which means no en-passant square.
    if (fields[3] != "-") Enpassant = StringToSquare(fields[3]).square;
    // An en-passant square whose pawn is missing is dropped: taking such a capture
    // back would put a pawn on the board that was never there. So is one that a piece
    // stands on: the capturing pawn would land on it and share the square. And so is
    // one on the last rank: a pawn taking there would promote and capture nothing.
    if (Enpassant != 0) {
        // The victim stands one rank behind the target: with White to move and e6 (44), it is on
        // e5 (36). The range test must come before the shift, which is undefined for a negative
        // count or one past 63.
        const int victim = WhiteToMove == White ? Enpassant - 8 : Enpassant + 8;
        const Bitboard placed = GetAll(White) | GetAll(Black);
        if (victim < 0 || victim > 63 || !(Bitboards[GetEnemyColor()][Pawn] & (Bitboard{1} << victim)) ||
            (placed & SquareBit(Enpassant)) || (SquareBit(Enpassant) & (Rank1 | Rank8)))
            Enpassant = 0;
    }

    // Derived last, once pieces, side to move, rights and en-passant square are final.
    friends = GetAll(WhiteToMove);
    enemies = GetAll(GetEnemyColor());
    occupied = friends | enemies;
    calcZobristHash();
    calcMaterial();
    Nodes = 0;
    return "";
}

void Board::calcMaterial() {
    // Starting from zero lets the sums be rebuilt at any time without counting a piece twice.
    Material = MaterialSums{};
    for (Color color : {White, Black})
        for (Piece piece : pieceTypes)
            for (int n = PopCount(Bitboards[color][piece]); n > 0; --n) Material.add(color, piece);
}

bool IsMoveText(std::string_view text) {
    if (text.size() != 4 && text.size() != 5) return false;
    // The error text decides, because square 0 is also the valid a1. Only the form is tested:
    // "a1a1" passes, while "e7e8Q" fails on its capital letter.
    if (!StringToSquare(text.substr(0, 2)).error.empty() || !StringToSquare(text.substr(2, 2)).error.empty())
        return false;
    return text.size() == 4 || std::string_view("qrbn").find(text[4]) != std::string_view::npos;
}

Move ParseMove(Board& b, std::string_view movestr, bool kingTakesRook) {
    // A text too short to hold two squares names no move.
    if (movestr.size() < 4) return Move{};
    const Square from = StringToSquare(movestr.substr(0, 2)).square;
    const Square to = StringToSquare(movestr.substr(2, 2)).square;
    Piece promo = None;
    if (movestr.size() == 5) {
        switch (movestr[4]) {
            case 'n': promo = Knight; break;
            case 'b': promo = Bishop; break;
            case 'q': promo = Queen; break;
            case 'r': promo = Rook; break;
            default: break;
        }
    }
    MoveList moves;
    // These moves are pseudo-legal, so the one returned may still leave the mover's king attacked;
    // the caller has to test that.
    b.GeneratePseudoMoves(moves);
    for (int i = 0; i < moves.Index; ++i) {
        const Move m = moves.List[i];
        // In Chess960 a king on f1 can both step to g1 and castle to g1. Naming castling by the
        // rook's square keeps the two apart.
        const Square named =
            kingTakesRook && isCastling(m) ? b.CastleRookFrom(castlingColorOf(m), castlingSideOf(m)) : m.To();
        if (m.From() == from && named == to && m.Promotion() == promo) return m;
    }
    return Move{};
}

}  // namespace board
