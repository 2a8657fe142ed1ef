// PGN in and out: the game tree with its variations, comments and NAGs. Import
// reads several games from one text; a move that cannot be played stops that
// game with a message naming it, and what was read before stays.
import { Game, START_FEN, fenProblem, normalFen } from './game.js'

const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*'])
const SAN = /^([NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](=?[NBRQ])?|[O0]-[O0](-[O0])?)[+#]?[?!]*$/
const NAG_OF = { '!': 1, '?': 2, '!!': 3, '??': 4, '!?': 5, '?!': 6 }

// Splits a PGN text into its games: [{headers, tokens}], each with the text of
// its move section still to read.
function tokenize(text) {
    const tokens = []
    const pattern = /\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]|\{([^}]*)\}?|;([^\n]*)|(\$\d+)|(\(|\))|(1-0|0-1|1\/2-1\/2|\*)|(\d+)\.+|([^\s{}()[\];$]+)|(\S)/g
    let match
    while ((match = pattern.exec(text))) {
        if (match[1] !== undefined) tokens.push({ kind: 'header', key: match[1], value: match[2].replace(/\\(.)/g, '$1') })
        else if (match[3] !== undefined) tokens.push({ kind: 'comment', text: match[3].trim().replace(/\s+/g, ' ') })
        else if (match[4] !== undefined) tokens.push({ kind: 'comment', text: match[4].trim() })
        else if (match[5]) tokens.push({ kind: 'nag', value: +match[5].slice(1) })
        else if (match[6]) tokens.push({ kind: match[6] })
        else if (match[7]) tokens.push({ kind: 'result', value: match[7] })
        else if (match[8]) continue // a move number
        else if (match[9]) tokens.push({ kind: 'move', text: match[9] })
        else tokens.push({ kind: 'junk', text: match[10] })
    }
    const games = []
    let game = null
    for (const token of tokens) {
        if (token.kind === 'header') {
            if (!game || game.tokens.length > 0) games.push(game = { headers: {}, tokens: [], done: false })
            game.headers[token.key] = token.value
            continue
        }
        if (token.kind === 'move' && /^\d+$/.test(token.text)) continue // a move number without its dot
        if (!game || game.done) games.push(game = { headers: {}, tokens: [], done: false })
        game.tokens.push(token)
        if (token.kind === 'result' && depthAt(game.tokens) === 0) game.done = true
    }
    // Text without headers and without a single move is no game.
    return games.filter((g) => Object.keys(g.headers).length > 0 || g.tokens.some((t) => t.kind === 'move' && SAN.test(t.text)))
}

function depthAt(tokens) {
    let depth = 0
    for (const token of tokens) depth += token.kind === '(' ? 1 : token.kind === ')' ? -1 : 0
    return depth
}

// The games of a PGN text: [{headers, title}], without reading their moves.
export function listGames(text) {
    return tokenize(text).map((game, index) => ({ index, headers: game.headers, title: title(game.headers, index) }))
}

function title(headers, index) {
    const white = headers.White ?? '?'
    const black = headers.Black ?? '?'
    const extra = [headers.Event, headers.Date, headers.Result].filter((v) => v && v !== '?' && v !== '*' && !/\?\?/.test(v))
    return `${index + 1}. ${white} – ${black}${extra.length ? ` (${extra.join(', ')})` : ''}`
}

// Reads game `index` of a PGN text into a Game. Returns {game, warning}: warning
// says where reading stopped, when it did; throws an Error with a message for a
// text with no game or a start position that cannot be played.
export function readPgn(text, index = 0) {
    const games = tokenize(text)
    if (games.length === 0) throw new Error('No game found in this text.')
    const source = games[index]
    if (!source) throw new Error(`There is no game ${index + 1} in this text.`)
    const headers = source.headers
    const chess960 = /960|fischer/i.test(headers.Variant ?? '')
    if (headers.Variant && !chess960 && !/^(standard|chess)$/i.test(headers.Variant)) {
        throw new Error(`This game is of the variant "${headers.Variant}", which this board does not play.`)
    }
    let fen = START_FEN
    if (headers.FEN) {
        const problem = fenProblem(headers.FEN, { chess960 })
        if (problem) throw new Error(`The game's start position (FEN header): ${problem}`)
        fen = normalFen(headers.FEN)
    }
    const game = new Game(fen, { chess960 })
    game.headers = { ...headers }
    let warning = null
    // Each level of brackets: the node its moves follow, and the node before the
    // last move (where a variation starts).
    const stack = []
    let node = game.root
    let previous = null
    let skipDepth = 0 // inside a variation that could not be read
    for (const token of source.tokens) {
        if (skipDepth > 0) {
            if (token.kind === '(') skipDepth++
            else if (token.kind === ')') skipDepth--
            // The bracket that closes the variation given up: back to the line it left.
            if (skipDepth > 0 || token.kind !== ')') continue
        }
        switch (token.kind) {
            case 'move': {
                const san = token.text.replace(/[?!]+$/, '')
                const suffix = token.text.slice(san.length)
                if (!SAN.test(token.text) && !/^(--|Z0|null)$/i.test(san)) {
                    warning ??= `"${token.text}" could not be read and was passed over.`
                    break
                }
                if (/^(--|Z0|null)$/i.test(san)) {
                    warning ??= `A null move ("${san}") cannot be played here; reading stopped there.`
                    skipDepth = stack.length > 0 ? 1 : Infinity
                    break
                }
                const next = game.play(san, node)
                if (!next) {
                    warning ??= `Move ${moveLabel(node, san)} is not legal there; the game was read up to it.`
                    skipDepth = stack.length > 0 ? 1 : Infinity
                    break
                }
                if (suffix && NAG_OF[suffix]) next.nags.push(NAG_OF[suffix])
                previous = node
                node = next
                break
            }
            case 'comment':
                if (token.text) node.comment = node.comment ? `${node.comment} ${token.text}` : token.text
                break
            case 'nag':
                if (node !== game.root) node.nags.push(token.value)
                break
            case '(':
                if (!previous) {
                    warning ??= 'A variation before the first move was passed over.'
                    stack.push({ node, previous }) // for the bracket that closes it
                    skipDepth = 1
                    break
                }
                stack.push({ node, previous })
                node = previous
                previous = null
                break
            case ')': {
                const top = stack.pop()
                if (top) ({ node, previous } = top)
                break
            }
            case 'result':
                if (stack.length === 0 && token.value !== '*' && !game.isOver(node) && node === game.end) {
                    game.finish(token.value, resultReason(token.value, headers.Termination), node)
                }
                break
            default:
                warning ??= `"${token.text}" could not be read and was passed over.`
        }
        if (skipDepth === Infinity) break
    }
    return { game, warning }
}

function resultReason(result, termination) {
    const who = result === '1-0' ? 'White wins' : result === '0-1' ? 'Black wins' : 'Draw'
    return termination ? `${who} (${termination})` : `${who}, as the game's record says`
}

function moveLabel(node, san) {
    const [, turn, , , , number] = node.fen.split(' ')
    return `${number}${turn === 'w' ? '.' : '...'} ${san}`
}

// The PGN of a game: its headers, the main line with the variations in
// brackets, the comments and NAGs, and the result.
export function writePgn(game, headers = {}) {
    const result = game.outcome()?.result ?? (game.ending?.node.onMainLine ? game.ending.result : '*')
    const all = {
        Event: '?', Site: '?', Date: '????.??.??', Round: '?', White: '?', Black: '?',
        ...game.headers,
        ...headers,
        Result: result,
    }
    if (game.chess960) all.Variant = 'Chess960'
    if (game.startFen !== START_FEN || game.chess960) {
        all.SetUp = '1'
        all.FEN = game.startFen
    }
    const head = Object.entries(all).filter(([, v]) => v !== undefined && v !== null)
        .map(([key, value]) => `[${key} "${String(value).replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"]`)
    const words = []
    if (game.root.comment) words.push(`{${clean(game.root.comment)}}`)
    writeLine(game.root, words, true)
    words.push(result)
    return `${head.join('\n')}\n\n${wrap(words)}\n`
}

// The moves after `node`: its main continuation, each move's variations in
// brackets after it.
function writeLine(node, words, numberFirst) {
    let at = node
    let needNumber = numberFirst
    while (at.children.length) {
        const [main, ...others] = at.children
        words.push(...moveWords(at, main, needNumber))
        needNumber = false
        for (const other of others) {
            words.push('(')
            words.push(...moveWords(at, other, true))
            writeLine(other, words, false)
            words.push(')')
            needNumber = true
        }
        if (main.comment) needNumber = true
        at = main
    }
}

function moveWords(parent, child, forceNumber) {
    const [, turn, , , , number] = parent.fen.split(' ')
    const words = []
    if (turn === 'w') words.push(`${number}.`)
    else if (forceNumber) words.push(`${number}...`)
    words.push(child.move.san)
    for (const nag of child.nags) words.push(`$${nag}`)
    if (child.comment) words.push(`{${clean(child.comment)}}`)
    // A number before a white move is glued to it: "12. e4" stays one line.
    if (words[0].endsWith('.')) return [`${words[0]} ${words[1]}`, ...words.slice(2)]
    return words
}

function clean(comment) {
    return comment.replace(/[{}]/g, '').trim()
}

function wrap(words) {
    const lines = []
    let line = ''
    for (const word of words) {
        const glued = line && (line.endsWith('(') || word === ')')
        const next = line ? `${line}${glued ? '' : ' '}${word}` : word
        if (next.length > 80 && line) {
            lines.push(line)
            line = word
        } else line = next
    }
    if (line) lines.push(line)
    return lines.join('\n')
}

// Where each game of a PGN text lies: [{start, end}], character offsets, split
// as the reader splits them, so that readPgn(text.slice(start, end)) reads the
// same game as readPgn(text, index) without reading the whole text again (a
// large collection, one game at a time).
export function gameSpans(text) {
    const pattern = /\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]|\{([^}]*)\}?|;([^\n]*)|(\$\d+)|(\(|\))|(1-0|0-1|1\/2-1\/2|\*)|(\d+)\.+|([^\s{}()[\];$]+)|(\S)/g
    const games = []
    let game = null
    let depth = 0
    let match
    while ((match = pattern.exec(text))) {
        const span = { start: match.index, end: match.index + match[0].length }
        if (match[1] !== undefined) {
            if (!game || game.body) games.push(game = { ...span, headers: true, body: false, moves: false, done: false })
            game.end = span.end
            continue
        }
        if (match[8] || (match[9] && /^\d+$/.test(match[9]))) {
            // A move number belongs to the game it stands in, or to none.
            if (game && !game.done) game.end = span.end
            continue
        }
        if (!game || game.done) {
            games.push(game = { ...span, headers: false, body: false, moves: false, done: false })
            depth = 0
        }
        game.body = true
        game.end = span.end
        if (match[6]) depth += match[6] === '(' ? 1 : -1
        if (match[9] && SAN.test(match[9])) game.moves = true
        if (match[7] && depth === 0) game.done = true
    }
    return games.filter((g) => g.headers || g.moves).map(({ start, end }) => ({ start, end }))
}
