// Another engine's judgement of the moves of a game, for comparing marks with
// the review's: each position searched to a fixed depth and the moves marked by
// the same thresholds (web/src/review.js). Used with Stockfish, in tests and the
// benchmark only.
import { readPgn } from '../../../web/src/pgn.js'
import { classify } from '../../../web/src/review.js'
import { whiteScore } from '../../../web/src/score.js'

// The marks of the moves at `plies` (1-based; all when null) of the game `text`,
// [{ply, san, mark, loss}], searched by `engine` to `depth`.
export async function oracleMarks(engine, text, { depth, plies = null }) {
    const { game } = readPgn(text)
    await engine.newGame({ chess960: game.chess960 })
    const nodes = game.mainLine()
    const cache = new Map()
    const judge = async (i) => {
        if (cache.has(i)) return cache.get(i)
        const node = nodes[i]
        let found
        if (game.outcome(node, { rules: true })) {
            found = { eval: node.position.isCheckmate() ? { mate: 0, winner: node.position.turn === 'w' ? 'b' : 'w' } : { cp: 0 }, best: null }
        } else {
            const r = await engine.search(game.startFen, game.uciMoves(node), { depth })
            found = { eval: whiteScore(r.score, node.position.turn), best: r.best }
        }
        cache.set(i, found)
        return found
    }
    const wanted = plies ?? nodes.slice(1).map((_, i) => i + 1)
    const marks = []
    for (const ply of wanted) {
        const before = await judge(ply - 1)
        const isBest = nodes[ply].move.uci === before.best
        const after = isBest ? before : await judge(ply)
        const { mark, loss } = classify(before.eval, after.eval, nodes[ply].move.color, isBest)
        marks.push({ ply, san: nodes[ply].move.san, mark, loss })
    }
    return marks
}

// How far apart two marks are: best and good are one level, then inaccuracy,
// mistake, blunder.
export function markSteps(a, b) {
    const level = { best: 0, good: 0, inaccuracy: 1, mistake: 2, blunder: 3 }
    return Math.abs(level[a] - level[b])
}
