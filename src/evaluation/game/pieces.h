// Pieces: material, squares, mobility over safe squares, files, outposts, the
// seventh rank, the bishop pair, and threats against the other side's pieces.
#pragma once

#include "board/attacks.h"
#include "evaluation/game/trace.h"

namespace evaluation::game {

// Scores one side's pieces and records the attack maps that the later terms read. evaluatePieces
// runs evaluatePieceType for knights to queens, and each run takes its reach from pieceAttacks and
// adds it to the shared State. The caller must have set mobilityArea and both king zones
// beforehand. evaluateThreats needs slot 0 of both sides' attack maps, so it has to wait until
// evaluatePieces has run for both colours and the caller has joined their maps.
template <board::Piece piece>
Bitboard pieceAttacks(Square sq, Bitboard occupied) {
    if constexpr (piece == board::Knight) return board::KnightMasks[sq];
    else if constexpr (piece == board::Bishop) return board::detail::bishopReach(sq, occupied);
    else if constexpr (piece == board::Rook) return board::detail::rookReach(sq, occupied);
    else return board::detail::bishopReach(sq, occupied) | board::detail::rookReach(sq, occupied);
}

template <board::Piece piece, class T>
void evaluatePieceType(State<T>& s, Color c) {
    // Indexed by piece value, so the two leading zeros stand for none and pawn.
    constexpr int squareTerm[] = {0, 0, KnightSquare, BishopSquare, RookSquare, QueenSquare};
    constexpr int mobilityTerm[] = {0, 0, KnightMobility, BishopMobility, RookMobility, QueenMobility};
    // The last index of each mobility term; a higher cap without more weights would read into the
    // next term.
    constexpr int mobilityMax[] = {0, 0, 8, 13, 14, 27};
    const Color them = c ^ 1;
    const Bitboard ownPawns = s.pieces(c)[board::Pawn], theirPawns = s.pieces(them)[board::Pawn];
    for (Bitboard left = s.pieces(c)[piece]; left;) {
        const Square sq = board::PopLowestBit(left);
        const Bitboard reach = pieceAttacks<piece>(sq, s.b.occupied);
        s.attacks[c][piece] |= reach;
        s.add(c, squareTerm[piece] + squareIndex(c, sq));
        const int mobility = board::PopCount(reach & s.mobilityArea[c]);
        s.add(c, mobilityTerm[piece] + (mobility < mobilityMax[piece] ? mobility : mobilityMax[piece]));
        // Two rooks that each reach the same three zone squares give 2 attackers and 6 zone
        // attacks, whereas the union in attacks holds those squares once.
        if (const Bitboard zone = reach & s.kingZone[them]) {
            ++s.kingAttackers[c];
            s.zoneAttacks[c][piece] += board::PopCount(zone);
        }
        if constexpr (piece == board::Knight || piece == board::Bishop) {
            // An outpost: on the fourth to sixth rank, defended by a pawn, and no
            // enemy pawn can ever drive it away.
            const int rr = relativeRank(c, sq);
            // An enemy pawn standing on sq would attack exactly the squares from which our own
            // pawns defend it, hence the mask of the other colour.
            if (rr >= 3 && rr <= 5 && (board::PawnAttacksMasks[them][sq] & ownPawns) &&
                (attackSpan[c][sq] & theirPawns) == 0)
                s.add(c, piece == board::Knight ? KnightOutpost : BishopOutpost);
        }
        if constexpr (piece == board::Rook || piece == board::Queen) {
            const Bitboard file = fileMask(fileOf(sq));
            // An own pawn anywhere on the file, even behind the piece, rules out both bonuses.
            if ((file & ownPawns) == 0)
                s.add(c, (file & theirPawns) ? (piece == board::Rook ? RookHalfOpenFile : QueenHalfOpenFile)
                                             : (piece == board::Rook ? RookOpenFile : QueenOpenFile));
        }
        if constexpr (piece == board::Rook) {
            // On the seventh, where it holds the enemy king back or attacks pawns.
            const Bitboard seventh = Bitboard{0xFF} << (c == board::White ? 48 : 8);
            const Bitboard eighth = Bitboard{0xFF} << (c == board::White ? 56 : 0);
            if (relativeRank(c, sq) == 6 && ((theirPawns & seventh) || (s.pieces(them)[board::King] & eighth)))
                s.add(c, RookOnSeventh);
        }
    }
}

template <class T>
void evaluatePieces(State<T>& s, Color c) {
    const Bitboard* own = s.pieces(c);
    for (board::Piece p = board::Pawn; p <= board::Queen; ++p) s.add(c, Material + p, board::PopCount(own[p]));
    if (board::PopCount(own[board::Bishop]) >= 2) s.add(c, BishopPair);
    evaluatePieceType<board::Knight>(s, c);
    evaluatePieceType<board::Bishop>(s, c);
    evaluatePieceType<board::Rook>(s, c);
    evaluatePieceType<board::Queen>(s, c);
    const Square king = s.b.KingSquare(c);
    // Without this guard a White king square of 64 would give index 32, one past the table.
    if (king < 64) s.add(c, KingSquare + squareIndex(c, king));
}

// Enemy pieces attacked by pawns, by minors (when worth more, or not defended by a
// pawn), by rooks (a queen, or an undefended piece), and pieces left undefended.
template <class T>
void evaluateThreats(State<T>& s, Color c) {
    const Color them = c ^ 1;
    const Bitboard* enemy = s.pieces(them);
    const Bitboard* attacks = s.attacks[c];
    const Bitboard defended = s.attacks[them][0];
    // Rooks and queens stay targets even when a pawn defends them, since a minor gains by the
    // trade.
    const Bitboard minorTargets =
        (s.b.GetAll(them) & ~enemy[board::King] & ~s.pawnAttacks[them]) | enemy[board::Rook] | enemy[board::Queen];
    const Bitboard rookTargets = (s.b.GetAll(them) & ~enemy[board::King] & ~defended) | enemy[board::Queen];
    const Bitboard byMinor = attacks[board::Knight] | attacks[board::Bishop];
    for (board::Piece p = board::Pawn; p <= board::Queen; ++p) {
        if (p != board::Pawn) s.add(c, ThreatByPawn + p, board::PopCount(enemy[p] & s.pawnAttacks[c]));
        // A piece hit by both a knight and a bishop counts once here, but can score again under
        // the rook and pawn threats.
        s.add(c, ThreatByMinor + p, board::PopCount(enemy[p] & minorTargets & byMinor));
        s.add(c, ThreatByRook + p, board::PopCount(enemy[p] & rookTargets & attacks[board::Rook]));
    }
    // Comes on top of the threats above; a defence by the king alone is enough to avoid it.
    s.add(c, Hanging,
          board::PopCount((s.b.GetAll(them) & ~enemy[board::King] & ~enemy[board::Pawn]) & attacks[0] & ~defended));
}

}  // namespace evaluation::game
