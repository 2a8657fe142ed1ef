/*
 * Turns the current position into pseudo-legal moves: they may leave the mover's king attacked,
 * which MakeLegal finds out by playing them. The full generator and the single-piece one share the
 * per-piece helpers, which write through an Appender, while the two capture generators have loops
 * of their own. Apart from the single-piece one, the generators save the unmake information first
 * and list nothing when the unmake stack is full. New moves go after those already in the list.
 */
#include "movegen.h"

namespace board {

namespace {

constexpr Bitboard lastRanks = Rank1 | Rank8;

// Appends through a local pointer; the caller has checked for room.
struct Appender {
    // The list's Index is stale while an Appender lives and is written back by the destructor, so
    // its scope must end before the next room check or Push on the same list.
    MoveList& list;
    Move* out;
    explicit Appender(MoveList& l) : list(l), out(l.List + l.Index) {}
    ~Appender() { list.Index = static_cast<uint16_t>(out - list.List); }
    void add(Move m) { *out++ = m; }
    void promotions(Square from, Square to, Piece capture, MoveFlag flag) {
        for (Piece promo : piecePromotions) add(NewMove(Pawn, from, to, capture, promo, flag));
    }
};

// Tested once per piece instead of once per move, so MaxPieceMoves must cover the longest case: a
// queen in the centre of an empty board has 27 targets.
bool hasRoom(const MoveList& moves) { return moves.Index <= MaxMoveList - MaxPieceMoves; }

}  // namespace

namespace {

inline void pawnMoves(const Board& b, Square from, Color color, Color enemy, Appender& out) {
    Bitboard targets = b.GetPawnAttacks(from, color);
    while (targets) {
        const Square to = PopLowestBit(targets);
        const Piece capture = b.GetPiece(to, enemy);
        // The last-rank test has to come before the en passant one: Enpassant is 0 when there is
        // none, and square 0, a1, is one a black pawn can capture on.
        if ((Bitboard{1} << to) & lastRanks) out.promotions(from, to, capture, CapturePromotion);
        else if (to == b.Enpassant) out.add(NewMove(Pawn, from, to, None, None, EnpassantCapture));
        else out.add(NewMove(Pawn, from, to, capture, None, Capture));
    }
    Bitboard pushes = b.GetPawnPushes(from, color);
    while (pushes) {
        const Square to = PopLowestBit(pushes);
        // Counted forwards for either colour: e2 to e4 is 28 - 12 and e7 to e5 is 52 - 36, both
        // 16. The flag matters because only DoublePawnPush makes MakeMove set an en passant
        // square.
        const int distance = color == White ? to - from : from - to;
        if (distance == 16) out.add(NewMove(Pawn, from, to, None, None, DoublePawnPush));
        else if ((Bitboard{1} << to) & lastRanks) out.promotions(from, to, None, Promotion);
        else out.add(NewMove(Pawn, from, to, None, None, QuietMoves));
    }
}

// Chess960 castlings, after the king's steps: the king's target may be its own square,
// a square it could step to, or the rook's, so the move is known by its flag alone.
// The squares between king and target and between rook and target must be empty but
// for the two, and none the king stands on from start to target may be attacked.
[[gnu::noinline]] void castlings960(const Board& b, Square from, Color color, Appender& out) {
    for (uint8_t side : {CastleShort, CastleLong}) {
        if (!b.CanCastle(color, side)) continue;
        const Square base = static_cast<Square>(56 * color), rook = b.CastleRookFrom(color, side);
        const Square kingTo = static_cast<Square>(base + (side == CastleShort ? G1 : C1));
        const Square rookTo = static_cast<Square>(base + (side == CastleShort ? F1 : D1));
        const Bitboard walk = SquareSpan(from, kingTo);
        // The king and this rook are taken out because each may cross the other's square. With the
        // king on b1 and the rook on a1, castling long needs c1 and d1 empty.
        const Bitboard path = (walk | SquareSpan(rook, rookTo)) & ~(SquareBit(from) | SquareBit(rook));
        if (b.occupied & path) continue;
        bool attacked = false;
        // The rook is still on its start square here. With the king staying on c1, a rook leaving
        // b1 can open the rank to an enemy rook on a1; that shows only when MakeLegal tests the
        // king after the move.
        for (Bitboard squares = walk; squares && !attacked;) attacked = b.IsUnderAttack(PopLowestBit(squares), color);
        if (attacked) continue;
        out.add(NewMove(King, from, kingTo, None, None, side == CastleShort ? KingCastle : QueenCastle));
    }
}

inline void kingMoves(const Board& b, Square from, Color color, Color enemy, Appender& out) {
    // A king step never spans two files, so only the castling targets of standard
    // chess lie two squares away; Chess960's castlings come after the steps.
    Bitboard targets = b.GetKingAttacks(from, color);
    while (targets) {
        const Square to = PopLowestBit(targets);
        const int8_t distance = static_cast<int8_t>(to - from);
        // Ordinary steps differ by 1, 7, 8 or 9, so 2 and -2 can only be castling: e1 (4) to g1
        // (6) or c1 (2).
        if (distance == 2) out.add(NewMove(King, from, to, None, None, KingCastle));
        else if (distance == -2) out.add(NewMove(King, from, to, None, None, QueenCastle));
        else if (b.IsCapture(to)) out.add(NewMove(King, from, to, b.GetPiece(to, enemy), None, Capture));
        else out.add(NewMove(King, from, to, None, None, QuietMoves));
    }
    if (b.Castling != 0 && b.Chess960Castling) [[unlikely]]
        castlings960(b, from, color, out);
}

template <Piece piece>
inline Bitboard pieceTargets(const Board& b, Square from, Color color) {
    if constexpr (piece == Knight) return b.GetKnightAttacks(from, color);
    else if constexpr (piece == Bishop) return b.GetBishopAttacks(from, color);
    else if constexpr (piece == Rook) return b.GetRookAttacks(from, color);
    else return b.GetBishopAttacks(from, color) | b.GetRookAttacks(from, color);
}

template <Piece piece>
inline void pieceMoves(const Board& b, Square from, Color color, Color enemy, Appender& out) {
    Bitboard targets = pieceTargets<piece>(b, from, color);
    while (targets) {
        const Square to = PopLowestBit(targets);
        if (b.IsCapture(to)) out.add(NewMove(piece, from, to, b.GetPiece(to, enemy), None, Capture));
        else out.add(NewMove(piece, from, to, None, None, QuietMoves));
    }
}

// Every piece of one type, lowest square first; stops when the list has no room.
template <Piece piece>
inline void movesOfType(const Board& b, Color color, MoveList& moves) {
    const Color enemy = b.GetEnemyColor();
    Bitboard pieces = b.Bitboards[color][piece];
    while (pieces) {
        // Checked before each piece, when the previous Appender has already stored its count, so a
        // piece is listed whole or not at all.
        if (!hasRoom(moves)) return;
        const Square from = PopLowestBit(pieces);
        Appender out(moves);
        if constexpr (piece == Pawn) pawnMoves(b, from, color, enemy, out);
        else if constexpr (piece == King) kingMoves(b, from, color, enemy, out);
        else pieceMoves<piece>(b, from, color, enemy, out);
    }
}

}  // namespace

// The caller names the piece; the square is not checked for it. The enemy colour comes from the
// side to move, so color must be the side to move as well. No unmake information is saved and the
// stack is not checked.
void Board::GeneratePseudoMovesForPiece(Piece piece, Square from, Color color, MoveList& moves) const {
    // A full list takes no more moves: only impossible positions get that far.
    if (!hasRoom(moves)) return;
    Appender out(moves);
    const Color enemy = GetEnemyColor();
    switch (piece) {
        case Pawn: pawnMoves(*this, from, color, enemy, out); break;
        case Knight: pieceMoves<Knight>(*this, from, color, enemy, out); break;
        case Bishop: pieceMoves<Bishop>(*this, from, color, enemy, out); break;
        case Rook: pieceMoves<Rook>(*this, from, color, enemy, out); break;
        case Queen: pieceMoves<Queen>(*this, from, color, enemy, out); break;
        case King: kingMoves(*this, from, color, enemy, out); break;
        default: break;
    }
}

void Board::GeneratePseudoMoves(MoveList& moves) {
    saveUnMakeInfo();
    // With the unmake stack full no move could be taken back: list none.
    if (stackFull()) return;
    const Color color = WhiteToMove;
    movesOfType<Pawn>(*this, color, moves);
    movesOfType<Knight>(*this, color, moves);
    movesOfType<Bishop>(*this, color, moves);
    movesOfType<Rook>(*this, color, moves);
    movesOfType<Queen>(*this, color, moves);
    movesOfType<King>(*this, color, moves);
}

// Only moves that take something are listed, so a promotion by a plain push is left out.
void Board::GeneratePseudoCaptures(MoveList& moves) {
    saveUnMakeInfo();
    if (stackFull()) return;
    const Color color = WhiteToMove, enemy = GetEnemyColor();
    for (Piece piece : pieceTypes) {
        Bitboard pieceBoard = Bitboards[color][piece];
        while (pieceBoard) {
            const Square from = PopLowestBit(pieceBoard);
            if (!hasRoom(moves)) return;
            Appender out(moves);
            Bitboard targets;
            switch (piece) {
                case Pawn: {
                    targets = GetPawnAttacks(from, color);
                    while (targets) {
                        const Square to = PopLowestBit(targets);
                        const Piece capture = GetPiece(to, enemy);
                        if ((Bitboard{1} << to) & lastRanks) out.promotions(from, to, capture, CapturePromotion);
                        else if (to == Enpassant) out.add(NewMove(Pawn, from, to, capture, None, EnpassantCapture));
                        else out.add(NewMove(Pawn, from, to, capture, None, Capture));
                    }
                    // Goes on to the next pawn, past the shared filter below, which would drop an
                    // en passant target because that square is empty. Leaving the scope still
                    // stores the Appender's count.
                    continue;
                }
                case Knight: targets = GetKnightAttacks(from, color); break;
                case Bishop: targets = GetBishopAttacks(from, color); break;
                case Rook: targets = GetRookAttacks(from, color); break;
                case Queen: targets = GetBishopAttacks(from, color) | GetRookAttacks(from, color); break;
                default: targets = KingMasks[from] & ~friends; break;  // castling targets are empty squares
            }
            targets &= occupied;
            while (targets) {
                const Square to = PopLowestBit(targets);
                out.add(NewMove(piece, from, to, GetPiece(to, enemy), None, Capture));
            }
        }
    }
}

// Lists the captures that land on one square by looking outwards from it instead of trying every
// piece. Values of 64 and up are refused before the shift, which would be undefined for them.
void Board::GeneratePseudoCaptureSquare(MoveList& moves, unsigned square) {
    saveUnMakeInfo();
    if (stackFull() || square >= 64) return;
    const Color color = WhiteToMove, enemy = GetEnemyColor();
    const Square to = static_cast<Square>(square);
    const Bitboard target = Bitboard{1} << to;
    const Bitboard* own = Bitboards[color];
    const Piece capture = GetPiece(to, enemy);

    // Attack sets are symmetric, so the attackers of one square are found from the
    // square itself; walking them lowest first keeps the generation order.
    const bool pawnTarget = (target & enemies) || (Enpassant != 0 && to == Enpassant);
    if (pawnTarget) {
        // Reads the other colour's row to go backwards: for a white capture on d5 (35), Black's
        // row gives c4 (26) and e4 (28), where the white pawns would stand.
        Bitboard pawns = PawnAttacksMasks[color ^ 1][to] & own[Pawn];
        while (pawns) {
            const Square from = PopLowestBit(pawns);
            if (target & lastRanks) {
                for (Piece promo : piecePromotions)
                    moves.Push(NewMove(Pawn, from, to, capture, promo, CapturePromotion));
            } else if (to == Enpassant) {
                moves.Push(NewMove(Pawn, from, to, capture, None, EnpassantCapture));
            } else {
                moves.Push(NewMove(Pawn, from, to, capture, None, Capture));
            }
        }
    }
    // An en passant target is empty, so only pawns can capture there and the pieces are skipped.
    if (!(target & enemies)) return;

    const Bitboard diagonal = detail::bishopReach(to, occupied), straight = detail::rookReach(to, occupied);
    // Indexed by piece code; the slots for None and Pawn stay empty because pawns are done above.
    // A slider behind another piece is not found, since the reach stops at the first occupied
    // square.
    const Bitboard attackers[7] = {0,
                                   0,
                                   KnightMasks[to] & own[Knight],
                                   diagonal & own[Bishop],
                                   straight & own[Rook],
                                   (diagonal | straight) & own[Queen],
                                   KingMasks[to] & own[King]};
    for (Piece piece = Knight; piece <= King; ++piece) {
        Bitboard from = attackers[piece];
        while (from) moves.Push(NewMove(piece, PopLowestBit(from), to, capture, None, Capture));
    }
}

}  // namespace board
