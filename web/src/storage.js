// What a reload keeps (the browser's storage): the game tree with the position
// shown, the mode, the level, the time control, the colour and the clocks; and
// the game's main line in the address (#fen=...&moves=...), so that a link opens it.
import { fenProblem, Game, normalFen, START_FEN } from './game.js'
import { readPgn, writePgn } from './pgn.js'
import { readTags } from './pgn-io.js'

export const STORAGE_KEY = 'kestrum-page'
const VERSION = 1

// The child indices from the root down to `node`.
export function pathOf(node) {
    const path = []
    for (let at = node; at.parent; at = at.parent) path.unshift(at.parent.children.indexOf(at))
    return path
}

export function nodeAt(game, path) {
    let node = game.root
    for (const index of path ?? []) {
        const next = node.children[index]
        if (!next) break
        node = next
    }
    return node
}

// The page's state as plain data; `settings` are the controls' values.
export function snapshot({ game, node, mode, orientation, play, settings }) {
    const ending = game.ending && game.ending.node.onMainLine && game.ending.node === game.end ? { result: game.ending.result, reason: game.ending.reason } : null
    return {
        version: VERSION,
        pgn: writePgn(game),
        headers: game.headers,
        path: pathOf(node),
        ending,
        played: Boolean(game.played),
        practice: Boolean(game.practice),
        mode,
        orientation,
        userColor: play.userColor,
        control: play.control,
        clock: play.clock ? { ...play.clock.remaining(), running: play.clock.running, increment: play.clock.increment } : null,
        settings,
    }
}

// The game and the rest back from snapshot()'s data; null when it cannot be read.
export function restore(data) {
    if (!data || data.version !== VERSION || typeof data.pgn !== 'string') return null
    let read
    try {
        read = readPgn(data.pgn)
    } catch {
        return null
    }
    const game = readTags(read.game)
    game.headers = { ...game.headers, ...(data.headers ?? {}) }
    game.played = Boolean(data.played)
    game.practice = Boolean(data.practice)
    if (data.ending) game.finish(data.ending.result, data.ending.reason)
    return { ...data, game, node: nodeAt(game, data.path) }
}

// The address's part for a game: its start (when not the usual one) and main line.
export function gameHash(game) {
    const params = new URLSearchParams()
    if (game.startFen !== START_FEN || game.chess960) params.set('fen', game.startFen)
    if (game.chess960) params.set('variant', 'chess960')
    const moves = game.mainLine().slice(1).map((node) => node.move.uci)
    if (moves.length) params.set('moves', moves.join('.'))
    const text = params.toString()
    return text ? `#${text}` : ''
}

// The game an address names, or null (none named, or one that cannot be played:
// the moves are kept up to the first that is not legal).
export function gameFromHash(hash) {
    const params = new URLSearchParams(String(hash).replace(/^#/, ''))
    if (!params.has('fen') && !params.has('moves')) return null
    const chess960 = params.get('variant') === 'chess960'
    const fen = params.get('fen') ?? START_FEN
    if (fenProblem(fen, { chess960 })) return null
    let game
    try {
        game = new Game(normalFen(fen), { chess960 })
    } catch {
        return null
    }
    let node = game.root
    for (const uci of (params.get('moves') ?? '').split('.').filter(Boolean)) {
        const next = game.play(uci, node)
        if (!next) break
        node = next
    }
    return game
}

export function sameGame(a, b) {
    const line = (game) => JSON.stringify([game.startFen, game.chess960, game.mainLine().slice(1).map((n) => n.move.uci)])
    return line(a) === line(b)
}

export function load(storage) {
    try {
        return restore(JSON.parse(storage.getItem(STORAGE_KEY)))
    } catch {
        return null
    }
}

export function save(storage, data) {
    try {
        storage.setItem(STORAGE_KEY, JSON.stringify(data))
    } catch {
        // Storage full or refused (a private window): the page works without it.
    }
}
