// The rules of one position, from its FEN: legal moves, a move played, check,
// mate, stalemate and material. Standard chess is chess.js; Chess960 is chess.js
// for every move but castling, which this file adds: chess.js knows only the
// standard castling, so it always sees a Chess960 position without castling
// rights, and the rights (the rooks' files, as in Shredder-FEN "HAha") are kept here.
import { Chess } from 'chess.js'

const FILES = 'abcdefgh'

// A position of standard chess or of Chess960.
export class Position {
    // `fen` in the page's form: six fields; for Chess960 the castling field names
    // the rooks' files (Shredder-FEN) or uses KQkq for the outermost rooks (X-FEN).
    constructor(fen, { chess960 = false } = {}) {
        this.chess960 = chess960
        const fields = fen.trim().split(/\s+/)
        if (chess960) {
            this.rights = readRights(fields[0], fields[2] ?? '-')
            fields[2] = '-'
            this.chess = new Chess(fields.join(' '))
        } else {
            this.rights = null
            this.chess = new Chess(fen)
        }
        this.fen = this.#fen()
    }

    get turn() {
        return this.chess.turn()
    }

    inCheck() {
        return this.chess.inCheck()
    }

    piece(square) {
        return this.chess.get(square) ?? null
    }

    // Every legal move: {from, to, promotion, color, piece, captured, san, uci,
    // castle: 'k'|'q'|null}. A Chess960 castling goes from the king's square to
    // its rook's (`to`), with `kingTo` the king's square after it.
    moves() {
        if (this.cachedMoves) return this.cachedMoves
        const moves = this.chess.moves({ verbose: true }).map((move) => {
            const castle = move.flags.includes('k') ? 'k' : move.flags.includes('q') ? 'q' : null
            return {
                from: move.from, to: move.to, promotion: move.promotion ?? null, color: move.color, piece: move.piece,
                captured: move.captured ?? null, san: move.san, castle, kingTo: castle ? move.to : null,
                uci: move.from + move.to + (move.promotion ?? ''),
            }
        })
        if (this.chess960) moves.push(...this.#castlings())
        this.cachedMoves = moves
        return moves
    }

    // The legal move meant by {from, to, promotion}, a UCI text ("e7e8q", and
    // for Chess960 "e1h1" for a castling) or SAN; null when there is none.
    find(wanted) {
        const moves = this.moves()
        if (typeof wanted === 'string') {
            const text = wanted.trim()
            if (/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(text)) {
                return this.find({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] ?? null })
            }
            const bare = (san) => san.replace(/[+#?!]+$/, '').replace(/0/g, 'O').replace('=', '')
            const exact = moves.find((move) => bare(move.san) === bare(text))
            if (exact) return exact
            // Looser SAN as some programs write it ("Ngf3" where "Nf3" is enough, "e8Q").
            try {
                const loose = new Chess(this.chess.fen()).move(text, { strict: false })
                return moves.find((move) => move.from === loose.from && move.to === loose.to &&
                    (move.promotion ?? null) === (loose.promotion ?? null) && !move.castle) ?? null
            } catch {
                return null
            }
        }
        const { from, to } = wanted
        const promotion = wanted.promotion ?? null
        const matches = moves.filter((move) => move.from === from &&
            (move.to === to || (move.castle && move.kingTo === to)) && (move.promotion ?? null) === (promotion ?? null))
        // A Chess960 king that moves onto its castling square by a plain move too:
        // the plain move, unless the rook's square was named.
        return matches.find((move) => move.to === to) ?? matches[0] ?? null
    }

    // The position after `move` (one of moves()).
    after(move) {
        if (!this.chess960) {
            const chess = new Chess(this.fen)
            chess.move({ from: move.from, to: move.to, promotion: move.promotion ?? undefined })
            return new Position(chess.fen())
        }
        const fields = this.chess.fen().split(' ')
        const rights = this.rights.filter((right) => !touches(right, move))
        let placement
        let ep
        let halfmove
        if (move.castle) {
            const rank = move.color === 'w' ? '1' : '8'
            const board = boardOf(fields[0])
            board[move.from] = null
            board[move.to] = null
            board[move.kingTo] = move.color === 'w' ? 'K' : 'k'
            board[(move.castle === 'k' ? 'f' : 'd') + rank] = move.color === 'w' ? 'R' : 'r'
            placement = placementOf(board)
            ep = '-'
            halfmove = +fields[4] + 1
        } else {
            const chess = new Chess(this.chess.fen())
            chess.move({ from: move.from, to: move.to, promotion: move.promotion ?? undefined })
            const next = chess.fen().split(' ')
            placement = next[0]
            ep = next[3]
            halfmove = +next[4]
        }
        const turn = move.color === 'w' ? 'b' : 'w'
        const fullmove = +fields[5] + (move.color === 'b' ? 1 : 0)
        return new Position(`${placement} ${turn} ${writeRights(rights)} ${ep} ${halfmove} ${fullmove}`, { chess960: true })
    }

    isCheckmate() {
        return this.inCheck() && this.moves().length === 0
    }

    isStalemate() {
        return !this.inCheck() && this.moves().length === 0
    }

    isInsufficientMaterial() {
        return this.chess.isInsufficientMaterial()
    }

    get halfmoves() {
        return +this.fen.split(' ')[4]
    }

    // What makes two positions the same for a repetition: the pieces, the side to
    // move, castling and en passant.
    get key() {
        return this.fen.split(' ').slice(0, 4).join(' ')
    }

    // The pieces on the board, for the material count: {w: {p: 8, ...}, b: {...}}.
    material() {
        const counts = { w: { p: 0, n: 0, b: 0, r: 0, q: 0, k: 0 }, b: { p: 0, n: 0, b: 0, r: 0, q: 0, k: 0 } }
        for (const row of this.chess.board()) for (const piece of row) if (piece) counts[piece.color][piece.type]++
        return counts
    }

    #fen() {
        const fields = this.chess.fen().split(' ')
        if (this.chess960) fields[2] = writeRights(this.rights)
        return fields.join(' ')
    }

    #castlings() {
        const color = this.turn
        const rank = color === 'w' ? '1' : '8'
        const king = this.#kingSquare(color)
        if (!king || this.inCheck()) return []
        const moves = []
        for (const right of this.rights.filter((r) => r.color === color)) {
            const rook = right.file + rank
            const kingTo = (right.side === 'k' ? 'g' : 'c') + rank
            const rookTo = (right.side === 'k' ? 'f' : 'd') + rank
            // Every square the king or the rook crosses or lands on is empty but for the two.
            const crossed = new Set([...between(king, kingTo), kingTo, ...between(rook, rookTo), rookTo])
            crossed.delete(king)
            crossed.delete(rook)
            if ([...crossed].some((square) => this.chess.get(square))) continue
            // No square of the king's way attacked, with the king and the rook lifted off.
            const board = boardOf(this.chess.fen().split(' ')[0])
            board[king] = null
            board[rook] = null
            const path = [king, ...between(king, kingTo), kingTo]
            const attacked = path.some((square) => {
                const trial = { ...board, [square]: color === 'w' ? 'K' : 'k' }
                const probe = new Chess(`${placementOf(trial)} ${color} - - 0 1`, { skipValidation: true })
                return probe.inCheck()
            })
            if (attacked) continue
            const after = { ...board, [kingTo]: color === 'w' ? 'K' : 'k', [rookTo]: color === 'w' ? 'R' : 'r' }
            const next = new Chess(`${placementOf(after)} ${color === 'w' ? 'b' : 'w'} - - 0 1`, { skipValidation: true })
            const suffix = next.isCheckmate() ? '#' : next.inCheck() ? '+' : ''
            moves.push({
                from: king, to: rook, promotion: null, color, piece: 'k', captured: null,
                san: (right.side === 'k' ? 'O-O' : 'O-O-O') + suffix, castle: right.side, kingTo, uci: king + rook,
            })
        }
        return moves
    }

    #kingSquare(color) {
        for (const row of this.chess.board()) {
            for (const piece of row) if (piece && piece.type === 'k' && piece.color === color) return piece.square
        }
        return null
    }
}

// The squares strictly between two squares of one rank.
function between(a, b) {
    const from = FILES.indexOf(a[0])
    const to = FILES.indexOf(b[0])
    const squares = []
    for (let f = Math.min(from, to) + 1; f < Math.max(from, to); f++) squares.push(FILES[f] + a[1])
    return squares
}

// Whether a move takes a castling right away: the king moves, or its rook moves
// or is taken.
function touches(right, move) {
    const rank = right.color === 'w' ? '1' : '8'
    const rook = right.file + rank
    if (move.color === right.color && move.piece === 'k') return true
    return move.from === rook || move.to === rook
}

function boardOf(placement) {
    const board = {}
    placement.split('/').forEach((row, r) => {
        let file = 0
        for (const char of row) {
            if (/\d/.test(char)) file += +char
            else board[FILES[file++] + (8 - r)] = char
        }
    })
    return board
}

function placementOf(board) {
    const rows = []
    for (let rank = 8; rank >= 1; rank--) {
        let row = ''
        let empty = 0
        for (const file of FILES) {
            const piece = board[file + rank]
            if (piece) {
                row += (empty || '') + piece
                empty = 0
            } else empty++
        }
        rows.push(row + (empty || ''))
    }
    return rows.join('/')
}

// Chess960 castling rights from a FEN's castling field: Shredder-FEN (the rooks'
// files) or X-FEN (K and Q for the outermost rook on that side). A right whose
// rook or king is missing is an error.
export function readRights(placement, field) {
    if (field === '-') return []
    const board = boardOf(placement)
    const rights = []
    for (const char of field) {
        const color = char === char.toUpperCase() ? 'w' : 'b'
        const rank = color === 'w' ? '1' : '8'
        const king = Object.keys(board).find((square) => square[1] === rank && board[square] === (color === 'w' ? 'K' : 'k'))
        if (!king) throw new Error(`castling right "${char}" needs its king on the first rank`)
        const rook = color === 'w' ? 'R' : 'r'
        const kingFile = FILES.indexOf(king[0])
        let file
        const lower = char.toLowerCase()
        if (lower === 'k' || lower === 'q') {
            const range = lower === 'k' ? [7, 6, 5, 4, 3, 2, 1] : [0, 1, 2, 3, 4, 5, 6]
            file = range.map((f) => FILES[f]).find((f) => board[f + rank] === rook)
        } else if (/[a-h]/.test(lower)) {
            file = board[lower + rank] === rook ? lower : undefined
        } else {
            throw new Error(`castling field "${field}" cannot be read`)
        }
        if (!file) throw new Error(`castling right "${char}" names no rook`)
        const side = FILES.indexOf(file) > kingFile ? 'k' : 'q'
        if (FILES.indexOf(file) === kingFile) throw new Error(`castling right "${char}" names no rook`)
        if (!rights.some((r) => r.color === color && r.side === side)) rights.push({ color, side, file })
    }
    return rights
}

function writeRights(rights) {
    const order = (r) => (r.color === 'w' ? 0 : 2) + (r.side === 'k' ? 0 : 1)
    const text = [...rights].sort((a, b) => order(a) - order(b))
        .map((r) => (r.color === 'w' ? r.file.toUpperCase() : r.file)).join('')
    return text || '-'
}

// The start position of Chess960 number `n` (0..959; 518 is the standard one),
// by the numbering of Scharnagl's table.
export function chess960Fen(n) {
    const squares = Array(8).fill(null)
    let rest = n
    const free = () => squares.map((piece, file) => (piece ? null : file)).filter((file) => file !== null)
    squares[(rest % 4) * 2 + 1] = 'B'
    rest = Math.floor(rest / 4)
    squares[(rest % 4) * 2] = 'B'
    rest = Math.floor(rest / 4)
    squares[free()[rest % 6]] = 'Q'
    rest = Math.floor(rest / 6)
    const knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][rest]
    const open = free()
    squares[open[knights[0]]] = 'N'
    squares[open[knights[1]]] = 'N'
    const last = free()
    squares[last[0]] = 'R'
    squares[last[1]] = 'K'
    squares[last[2]] = 'R'
    const white = squares.join('')
    const files = [last[2], last[0]].map((f) => FILES[f])
    const castling = files.map((f) => f.toUpperCase()).join('') + files.join('')
    return `${white.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${white} w ${castling} - 0 1`
}
