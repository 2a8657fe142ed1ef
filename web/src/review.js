// The review's marks: a move is judged by how much it lowered the mover's winning
// chances (a logistic curve of the score), not by raw centipawns, so that a pawn
// lost in a won position weighs less than one lost in a level one.

export const MARKS = {
    best: { label: 'Best move', glyph: '' },
    good: { label: 'Good move', glyph: '' },
    inaccuracy: { label: 'Inaccuracy', glyph: '?!' },
    mistake: { label: 'Mistake', glyph: '?' },
    blunder: { label: 'Blunder', glyph: '??' },
}

// White's winning chances, -1..1, from a score of White's side: from the engine's
// own win/draw/loss chances where it gives them (its model, fitted on its games),
// else from a logistic curve of the centipawns.
export function winChances(score) {
    if (!score) return 0
    if (score.wdl) return (score.wdl.win - score.wdl.loss) / 1000
    if ('mate' in score) {
        if (score.mate === 0) return score.winner === 'w' ? 1 : -1
        return score.mate > 0 ? 1 : -1
    }
    return 2 / (1 + Math.exp(-0.00368208 * score.cp)) - 1
}

// A score and chances of the side to move as White's: {cp}|{mate}, with wdl
// (per mille, White's win, draw, Black's win) when given.
export function whiteJudgement(score, wdl, turn) {
    if (!score) return null
    const sign = turn === 'w' ? 1 : -1
    const white = score.mate === 0 ? { mate: 0, winner: turn === 'w' ? 'b' : 'w' }
        : 'mate' in score ? { mate: sign * score.mate } : { cp: sign * score.cp }
    if (wdl && score.mate !== 0) white.wdl = turn === 'w' ? { ...wdl } : { win: wdl.loss, draw: wdl.draw, loss: wdl.win }
    return white
}

// The mark of a move by `color` from a position scored `before` to one scored
// `after` (both White's side); `isBest` when it is the engine's own choice.
export function classify(before, after, color, isBest) {
    const sign = color === 'w' ? 1 : -1
    const loss = Math.max(0, sign * (winChances(before) - winChances(after)))
    let mark = 'good'
    if (loss >= 0.3) mark = 'blunder'
    else if (loss >= 0.2) mark = 'mistake'
    else if (loss >= 0.1) mark = 'inaccuracy'
    else if (isBest) mark = 'best'
    return { mark, loss }
}

// The searches a review may use: only those whose marks agree with a deep search
// often enough on the games in web/test/fixtures/oracle (review-oracle.test.js;
// README has the measurements), each position searched alike whatever the
// machine's speed. Depth 12 passed only narrowly, 10 and below not at all.
export const REVIEW_SETTINGS = [
    { value: 'depth 14', label: 'depth 14', search: { depth: 14 } },
]

// Each side's accuracy, 0..100, and how many moves of each mark it made. A move's
// accuracy is a curve of the winning chances it lost; a side's is the mean of the
// plain and the harmonic mean of its moves', so that one blunder among many good
// moves weighs as players feel it (a plain mean hides it).
export function accuracy(nodes) {
    const totals = { w: [], b: [] }
    const counts = { w: count(), b: count() }
    for (let i = 1; i < nodes.length; i++) {
        const node = nodes[i]
        if (!node.review) continue
        const color = node.move.color
        const lost = 50 * node.review.loss // in percent of the winning chances
        totals[color].push(Math.max(0, Math.min(100, 103.1668 * Math.exp(-0.04354 * lost) - 3.1669)))
        counts[color][node.review.mark]++
    }
    const mean = (values) => {
        if (!values.length) return null
        const plain = values.reduce((a, b) => a + b, 0) / values.length
        const harmonic = values.length / values.reduce((sum, v) => sum + 1 / Math.max(v, 1), 0)
        return (plain + harmonic) / 2
    }
    return { accuracy: { w: mean(totals.w), b: mean(totals.b) }, counts }
}

function count() {
    return { best: 0, good: 0, inaccuracy: 0, mistake: 0, blunder: 0 }
}
