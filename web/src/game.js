// The game: rules (chess.js), the moves played from a start position, the
// evaluation of each position reached, and how the game ended.
import { Chess, DEFAULT_POSITION, validateFen } from 'chess.js'

export const START_FEN = DEFAULT_POSITION

export class Game {
    constructor(fen = START_FEN) {
        this.chess = new Chess(fen)
        this.startFen = this.chess.fen()
        this.moves = [] // {san, uci, from, to, promotion, color, fen (after), check}
        this.evals = [null] // per ply: the score of the position after it, White's side
        this.ending = null // {result, reason} once over by resignation or time
    }

    get ply() {
        return this.moves.length
    }

    get turn() {
        return this.chess.turn()
    }

    fenAt(ply) {
        return ply === 0 ? this.startFen : this.moves[ply - 1].fen
    }

    turnAt(ply) {
        return this.fenAt(ply).split(' ')[1]
    }

    uciMoves(ply = this.ply) {
        return this.moves.slice(0, ply).map((move) => move.uci)
    }

    // The legal moves of the position at `ply` (verbose chess.js moves).
    legalMovesAt(ply) {
        if (ply === this.ply) return this.chess.moves({ verbose: true })
        return new Chess(this.fenAt(ply)).moves({ verbose: true })
    }

    // Plays a move given as {from, to, promotion}, a UCI text ("e7e8q") or SAN.
    // Moves after `ply` are dropped first. Returns the move record, or null when the
    // move is not legal there (the game is unchanged then).
    play(move, ply = this.ply) {
        if (this.isOver() && ply === this.ply) return null
        const wanted = typeof move === 'string' && /^[a-h][1-8][a-h][1-8][qrbn]?$/.test(move)
            ? { from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] }
            : move
        const undone = []
        while (this.ply > ply) undone.push(this.#pop())
        let played
        try {
            played = this.chess.move(wanted)
        } catch {
            played = null
        }
        if (!played) {
            while (undone.length) this.#push(undone.pop())
            return null
        }
        this.ending = null
        const record = {
            san: played.san,
            uci: played.from + played.to + (played.promotion ?? ''),
            from: played.from,
            to: played.to,
            promotion: played.promotion ?? null,
            color: played.color,
            fen: this.chess.fen(),
            check: this.chess.inCheck(),
        }
        this.moves.push(record)
        this.evals.push(null)
        return record
    }

    // Takes back `count` plies (fewer when the game is shorter).
    undo(count = 1) {
        for (let i = 0; i < count && this.ply > 0; i++) this.#pop()
        this.ending = null
    }

    #pop() {
        this.chess.undo()
        this.evals.pop()
        return this.moves.pop()
    }

    #push(record) {
        this.chess.move({ from: record.from, to: record.to, promotion: record.promotion ?? undefined })
        this.moves.push(record)
        this.evals.push(null)
    }

    setEval(ply, score) {
        if (ply >= 0 && ply < this.evals.length) this.evals[ply] = score
    }

    end(result, reason) {
        this.ending = { result, reason }
    }

    // {result, reason} when the game is over, otherwise null.
    outcome() {
        if (this.ending) return this.ending
        const chess = this.chess
        const mover = chess.turn() === 'w' ? 'White' : 'Black'
        if (chess.isCheckmate()) {
            return { result: chess.turn() === 'w' ? '0-1' : '1-0', reason: `Checkmate: ${mover === 'White' ? 'Black' : 'White'} wins` }
        }
        if (chess.isStalemate()) return { result: '1/2-1/2', reason: `Stalemate: ${mover} has no move` }
        if (chess.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'Draw: neither side can mate (insufficient material)' }
        if (chess.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'Draw by threefold repetition' }
        if (chess.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'Draw by the fifty-move rule' }
        return null
    }

    isOver() {
        return this.outcome() !== null
    }

    pgn(headers = {}) {
        const chess = new Chess(this.startFen)
        const all = {
            Event: 'Casual game',
            Site: 'Kestrum web',
            Date: today(),
            Round: '-',
            ...headers,
            Result: this.outcome()?.result ?? '*',
        }
        if (this.startFen !== START_FEN) {
            all.SetUp = '1'
            all.FEN = this.startFen
        }
        for (const [key, value] of Object.entries(all)) chess.setHeader(key, value)
        for (const move of this.moves) chess.move(move.san)
        let text = chess.pgn({ maxWidth: 80 })
        // chess.js leaves the result out of the move text when the game is not over on the board.
        const result = all.Result
        if (!text.trimEnd().endsWith(result)) text = `${text.trimEnd()} ${result}`
        return text + '\n'
    }
}

// Checks a FEN for what the board needs to play from it. Returns an error message,
// or null when the position can be played.
export function fenProblem(text) {
    const fen = text.trim().replace(/\s+/g, ' ')
    if (!fen) return 'Paste a FEN first.'
    const fields = fen.split(' ')
    // Interfaces often copy the position without the two counters.
    const full = fields.length === 4 ? `${fen} 0 1` : fen
    const checked = validateFen(full)
    if (!checked.ok) return `This FEN cannot be read: ${checked.error.replace(/^Invalid FEN: /, '')}.`
    const [placement, side, castling] = full.split(' ')
    const counts = {}
    for (const char of placement) if (/[a-zA-Z]/.test(char)) counts[char] = (counts[char] ?? 0) + 1
    for (const color of ['w', 'b']) {
        const upper = color === 'w'
        const name = upper ? 'White' : 'Black'
        const pieces = Object.entries(counts).filter(([c]) => (c === c.toUpperCase()) === upper)
        const total = pieces.reduce((sum, [, n]) => sum + n, 0)
        const pawns = counts[upper ? 'P' : 'p'] ?? 0
        if (total > 16) return `This position cannot be played: ${name} has ${total} pieces (16 at most).`
        if (pawns > 8) return `This position cannot be played: ${name} has ${pawns} pawns (8 at most).`
    }
    const chess = new Chess(full)
    const rights = { K: ['e1', 'h1', 'w'], Q: ['e1', 'a1', 'w'], k: ['e8', 'h8', 'b'], q: ['e8', 'a8', 'b'] }
    for (const right of castling.replace('-', '')) {
        const [kingSquare, rookSquare, color] = rights[right]
        const king = chess.get(kingSquare)
        const rook = chess.get(rookSquare)
        if (!king || king.type !== 'k' || king.color !== color || !rook || rook.type !== 'r' || rook.color !== color) {
            return `This position cannot be played: castling right "${right}" needs the king and rook on their first squares.`
        }
    }
    // The side that just moved cannot have left its king in check.
    const other = new Chess(full.replace(/ [wb] (\S+) \S+ /, ` ${side === 'w' ? 'b' : 'w'} $1 - `), { skipValidation: true })
    if (other.inCheck()) {
        return `This position cannot be played: ${side === 'w' ? 'Black' : 'White'} is in check but it is ${side === 'w' ? 'White' : 'Black'} to move.`
    }
    return null
}

// A FEN as the page keeps it: six fields.
export function normalFen(text) {
    const fen = text.trim().replace(/\s+/g, ' ')
    return fen.split(' ').length === 4 ? `${fen} 0 1` : fen
}

function today() {
    const now = new Date()
    const pad = (n) => String(n).padStart(2, '0')
    return `${now.getFullYear()}.${pad(now.getMonth() + 1)}.${pad(now.getDate())}`
}
