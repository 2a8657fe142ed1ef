// The review of one game: every position of its main line searched, each move
// marked by the fall in the mover's winning chances (the page's thresholds), the
// better line added where the move played was worse, and the game written back
// as annotated PGN and as one JSON object. The same code serves the command and
// the queue's workers, so both write the same bytes for a game.
import { listGames, readPgn, writePgn } from '../../../web/src/pgn.js'
import { accuracy, classify, MARKS } from '../../../web/src/review.js'
import { whiteScore } from '../../../web/src/score.js'
import { evalTag, parseCommentTags } from '../../../web/src/pgn-tags.js'

const NAG_OF_MARK = { inaccuracy: 6, mistake: 2, blunder: 4 }
const MOVE_NAGS = new Set([1, 2, 3, 4, 5, 6]) // a move's quality: the review's marks replace them

// The limit's words, as the Annotator header gives them.
export function limitText(limit) {
    const [kind, value] = Object.entries(limit)[0]
    return `${kind} ${value}`
}

// Reviews game `number` (1-based, for messages) from its PGN `text` with
// `engine` (lib/engine.js). Returns {number, pgn, json, warning, positions}:
// `warning` says why the game was cut short or not read, null when it was read
// whole; `positions` counts the searches made.
export async function reviewGame(engine, text, number, { limit, line = 10 }) {
    let read
    try {
        read = readPgn(text, 0)
    } catch (error) {
        return unreadable(text, number, error.message)
    }
    const { game, warning } = read
    const nodes = game.mainLine()
    for (const node of nodes) node.children.splice(1) // the input's variations give way to the engine's lines

    await engine.newGame({ chess960: game.chess960 })
    const results = []
    let positions = 0
    for (const node of nodes) {
        const over = game.outcome(node, { rules: true })
        if (over) {
            // The rules have ended the game: nothing to search.
            const mated = node.position.isCheckmate()
            results.push({ eval: mated ? { mate: 0, winner: node.position.turn === 'w' ? 'b' : 'w' } : { cp: 0 }, best: null, pv: [] })
            continue
        }
        const found = await engine.search(game.startFen, game.uciMoves(node), limit)
        positions++
        results.push({ eval: whiteScore(found.score, node.position.turn), best: found.best, pv: found.pv })
    }

    const moves = []
    for (let i = 1; i < nodes.length; i++) {
        const node = nodes[i]
        const before = results[i - 1]
        const isBest = node.move.uci === before.best
        // The engine's own choice loses nothing by its own reckoning: the two
        // searches' noise is no reason to mark it.
        const review = classify(before.eval, isBest ? before.eval : results[i].eval, node.move.color, isBest)
        node.review = review
        const variation = review.loss >= 0.1 && before.best ? addLine(game, nodes[i - 1], before.pv.slice(0, line)) : []
        moves.push({ node, review, variation })
    }

    // The comments: the score after each move, the mark's words, then what the game had.
    for (let i = 0; i < nodes.length; i++) {
        const node = nodes[i]
        const tags = parseCommentTags(node.comment)
        const words = []
        const score = results[i].eval
        if (!(score.mate === 0)) words.push(evalTag(score))
        if (tags.clk !== null) words.push(clockTag(tags.clk))
        if (i > 0) {
            const { review, variation } = moves[i - 1]
            node.nags = [...node.nags.filter((nag) => !MOVE_NAGS.has(nag)), ...(NAG_OF_MARK[review.mark] ? [NAG_OF_MARK[review.mark]] : [])]
            if (NAG_OF_MARK[review.mark]) words.push(`${MARKS[review.mark].label}.${variation.length ? ` ${variation[0].move.san} was best.` : ''}`)
        }
        if (tags.text) words.push(tags.text)
        if (i === nodes.length - 1 && warning) words.push(`Reading stopped: ${warning}`)
        node.comment = words.join(' ')
    }

    const sides = accuracy(nodes)
    const round = (value) => (value === null ? null : Math.round(value * 10) / 10)
    const headers = {
        Annotator: `Kestrum (${limitText(limit)} a position)`,
        WhiteAccuracy: sides.accuracy.w === null ? undefined : round(sides.accuracy.w).toFixed(1),
        BlackAccuracy: sides.accuracy.b === null ? undefined : round(sides.accuracy.b).toFixed(1),
    }
    const pgn = writePgn(game, headers)
    const json = {
        game: number,
        headers: game.headers,
        fen: game.startFen,
        chess960: game.chess960,
        warning,
        start: { eval: plain(results[0].eval), best: results[0].best, pv: results[0].pv },
        moves: moves.map(({ node, review, variation }, i) => ({
            ply: i + 1,
            san: node.move.san,
            uci: node.move.uci,
            color: node.move.color,
            eval: plain(results[i + 1].eval),
            mark: review.mark,
            loss: Math.round(review.loss * 1e4) / 1e4,
            best: results[i].best,
            bestSan: variation.length ? variation[0].move.san : null,
            line: variation.map((n) => n.move.san),
        })),
        accuracy: { white: round(sides.accuracy.w), black: round(sides.accuracy.b) },
        counts: { white: sides.counts.w, black: sides.counts.b },
        result: game.outcome()?.result ?? (game.ending ? game.ending.result : '*'),
    }
    return { number, pgn, json, warning, positions }
}

// The engine's line from `from` as a variation; the nodes of its moves, as far as
// they are legal (a line that runs into an illegal move stops there).
function addLine(game, from, pv) {
    const added = []
    let at = from
    for (const uci of pv) {
        const next = game.play(uci, at)
        if (!next) break
        added.push(next)
        at = next
    }
    return added
}

// A score without the page's "winner" field of a mate on the board.
function plain(score) {
    return score.mate === 0 ? { mate: 0 } : score
}

function clockTag(seconds) {
    const h = Math.floor(seconds / 3600)
    const m = Math.floor((seconds % 3600) / 60)
    const s = seconds % 60
    const text = Number.isInteger(s) ? String(s).padStart(2, '0') : s.toFixed(1).padStart(4, '0')
    return `[%clk ${h}:${String(m).padStart(2, '0')}:${text}]`
}

// A game that cannot be read at all: its headers and the reason, so that every
// game of the input has its place in the output.
function unreadable(text, number, reason) {
    const headers = listGames(text)[0]?.headers ?? {}
    const head = Object.entries({ ...headers, Result: '*' })
        .map(([key, value]) => `[${key} "${String(value).replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"]`)
    const note = `Not analysed: ${reason}`.replace(/[{}]/g, '')
    const pgn = `${head.join('\n')}\n\n{${note}} *\n`
    return { number, pgn, json: { game: number, headers, error: reason }, warning: reason, positions: 0 }
}
