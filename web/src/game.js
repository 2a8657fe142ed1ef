// The game as a tree: every position reached is a node; its first child is the
// main continuation and the others are variations. A move from an earlier
// position starts a variation, so nothing played is ever dropped unasked.
// Each node keeps its evaluation, comment and review mark.
import { DEFAULT_POSITION, validateFen } from 'chess.js'
import { Position, readRights } from './rules.js'

export const START_FEN = DEFAULT_POSITION

let nextId = 1

export class Node {
    constructor(parent, position, move = null) {
        this.id = nextId++
        this.parent = parent
        this.position = position
        this.move = move // {san, uci, from, to, promotion, color, castle, kingTo, captured} that led here
        this.children = []
        this.eval = null // the score of this position, White's side
        this.comment = ''
        this.nags = []
        this.review = null // {mark, best, bestSan, loss} once the game is reviewed
    }

    get fen() {
        return this.position.fen
    }

    get ply() {
        let ply = 0
        for (let node = this; node.parent; node = node.parent) ply++
        return ply
    }

    // Whether this node lies on the main line.
    get onMainLine() {
        for (let node = this; node.parent; node = node.parent) if (node.parent.children[0] !== node) return false
        return true
    }
}

export class Game {
    constructor(fen = START_FEN, { chess960 = false } = {}) {
        this.chess960 = chess960
        this.root = new Node(null, new Position(fen, { chess960 }))
        this.startFen = this.root.fen
        this.headers = {}
        this.ending = null // {result, reason, node}: the game ended there by resignation, time or its record
    }

    // The main line's nodes from the start position to its last move.
    mainLine() {
        const nodes = [this.root]
        while (nodes.at(-1).children.length) nodes.push(nodes.at(-1).children[0])
        return nodes
    }

    get end() {
        return this.mainLine().at(-1)
    }

    // The nodes from the start to `node`.
    path(node) {
        const nodes = []
        for (let at = node; at; at = at.parent) nodes.unshift(at)
        return nodes
    }

    // The line through `node`: its path, then its main continuation.
    line(node) {
        const nodes = this.path(node)
        while (nodes.at(-1).children.length) nodes.push(nodes.at(-1).children[0])
        return nodes
    }

    find(id) {
        const stack = [this.root]
        while (stack.length) {
            const node = stack.pop()
            if (node.id === id) return node
            stack.push(...node.children)
        }
        return null
    }

    uciMoves(node) {
        return this.path(node).slice(1).map((n) => n.move.uci)
    }

    // The moves of the rules: a resignation does not stop analysis going on from there.
    // beyondDraws: on an analysis board a repetition or fifty moves do not stop the
    // moves either (only mate and stalemate do).
    legalMoves(node, { beyondDraws = false } = {}) {
        if (!beyondDraws && this.outcome(node, { rules: true })) return []
        return node.position.moves()
    }

    // Plays a move ({from, to, promotion}, UCI or SAN) from `node`. A move already
    // there is followed, not added twice; a new one from a position that has a
    // continuation becomes a variation. Returns the node reached, or null when the
    // move is not legal there (nothing changes then).
    play(move, node = this.end, { beyondDraws = false } = {}) {
        if (!beyondDraws && this.outcome(node, { rules: true })) return null
        const legal = node.position.find(move)
        if (!legal) return null
        const known = node.children.find((child) => child.move.uci === legal.uci)
        if (known) return known
        const record = {
            san: legal.san, uci: legal.uci, from: legal.from, to: legal.to, promotion: legal.promotion,
            color: legal.color, castle: legal.castle, kingTo: legal.kingTo, captured: legal.captured,
        }
        const child = new Node(node, node.position.after(legal), record)
        node.children.push(child)
        return child
    }

    // Removes `node` and everything after it; returns its parent.
    delete(node) {
        const parent = node.parent
        if (!parent) return null
        parent.children.splice(parent.children.indexOf(node), 1)
        return parent
    }

    // Puts the variation that holds `node` one level up: it swaps with the line it
    // branches from. Returns whether anything changed.
    promote(node) {
        let at = node
        while (at.parent && at.parent.children[0] === at) at = at.parent
        if (!at.parent) return false
        const siblings = at.parent.children
        siblings.splice(siblings.indexOf(at), 1)
        siblings.unshift(at)
        return true
    }

    // The game ends at its last move without a rule ending it: a resignation, time.
    finish(result, reason, node = this.end) {
        this.ending = { result, reason, node }
    }

    // {result, reason} when the game is over at `node`, otherwise null.
    // {result, reason} of the game at `node`; `rules` leaves out a resignation or time.
    outcome(node = this.end, { rules = false } = {}) {
        if (!rules && this.ending && this.ending.node === node) return this.ending
        const position = node.position
        const mover = position.turn === 'w' ? 'White' : 'Black'
        if (position.isCheckmate()) {
            return { result: position.turn === 'w' ? '0-1' : '1-0', reason: `Checkmate: ${mover === 'White' ? 'Black' : 'White'} wins` }
        }
        if (position.isStalemate()) return { result: '1/2-1/2', reason: `Stalemate: ${mover} has no move` }
        if (position.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'Draw: neither side can mate (insufficient material)' }
        if (this.#repetitions(node) >= 3) return { result: '1/2-1/2', reason: 'Draw by threefold repetition' }
        if (position.halfmoves >= 100) return { result: '1/2-1/2', reason: 'Draw by the fifty-move rule' }
        return null
    }

    isOver(node = this.end) {
        return this.outcome(node) !== null
    }

    #repetitions(node) {
        const key = node.position.key
        let count = 0
        for (let at = node; at; at = at.parent) {
            if (at.position.key === key) count++
            // A capture or pawn move: no earlier position can repeat.
            if (at.position.halfmoves === 0) break
        }
        return count
    }
}

// Checks a FEN for what the board needs to play from it. Returns an error message,
// or null when the position can be played.
export function fenProblem(text, { chess960 = false } = {}) {
    const fen = text.trim().replace(/\s+/g, ' ')
    if (!fen) return 'Paste a FEN first.'
    const fields = fen.split(' ')
    if (fields.length < 4 || fields.length > 6) {
        return `This FEN cannot be read: it has ${fields.length} field${fields.length === 1 ? '' : 's'}; a FEN has four to six (pieces, side to move, castling, en passant, and two counters that may be left out).`
    }
    const full = normalFen(fen)
    const [placement, side, castling] = full.split(' ')
    if (!chess960 && !/^(-|K?Q?k?q?)$/.test(castling)) {
        return `This FEN cannot be read: castling field "${castling}" (KQkq or -; choose Chess960 for rook files).`
    }
    // chess.js reads the rest; Chess960 castling fields are checked here.
    const checked = validateFen(chess960 ? full.replace(/^(\S+ \S+) \S+/, '$1 -') : full)
    if (!checked.ok) return `This FEN cannot be read: ${checked.error.replace(/^Invalid FEN: /, '')}.`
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
    if (chess960) {
        try {
            readRights(placement, castling)
        } catch (error) {
            return `This position cannot be played: ${error.message}.`
        }
    } else {
        const position = new Position(full.replace(/^(\S+ \S+) \S+/, '$1 -'))
        const rights = { K: ['e1', 'h1', 'w'], Q: ['e1', 'a1', 'w'], k: ['e8', 'h8', 'b'], q: ['e8', 'a8', 'b'] }
        for (const right of castling.replace('-', '')) {
            const [kingSquare, rookSquare, color] = rights[right]
            const king = position.piece(kingSquare)
            const rook = position.piece(rookSquare)
            if (!king || king.type !== 'k' || king.color !== color || !rook || rook.type !== 'r' || rook.color !== color) {
                return `This position cannot be played: castling right "${right}" needs the king and rook on their first squares.`
            }
        }
    }
    // The side that just moved cannot have left its king in check.
    const other = new Position(`${placement} ${side === 'w' ? 'b' : 'w'} - - 0 1`)
    if (other.inCheck()) {
        return `This position cannot be played: ${side === 'w' ? 'Black' : 'White'} is in check but it is ${side === 'w' ? 'White' : 'Black'} to move.`
    }
    return null
}

// A FEN as the page keeps it: six fields.
export function normalFen(text) {
    const fen = text.trim().replace(/\s+/g, ' ')
    const fields = fen.split(' ')
    // The counters may be left out: the move number alone, or both.
    if (fields.length === 4) return `${fen} 0 1`
    if (fields.length === 5) return `${fen} 1`
    return fen
}
