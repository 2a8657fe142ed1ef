// Scores from White's side: {cp} or {mate} (moves to mate, negative when Black mates).

// The engine scores for the side to move; the page shows White's side.
export function whiteScore(score, turn) {
    if (!score) return null
    const sign = turn === 'w' ? 1 : -1
    // "mate 0": the side to move is mated.
    if (score.mate === 0) return { mate: 0, winner: turn === 'w' ? 'b' : 'w' }
    return 'mate' in score ? { mate: sign * score.mate } : { cp: sign * score.cp }
}

export function formatScore(score) {
    if (!score) return ''
    if ('mate' in score) {
        if (score.mate === 0) return '#'
        return score.mate > 0 ? `#${score.mate}` : `#-${-score.mate}`
    }
    const pawns = score.cp / 100
    return (pawns > 0 ? '+' : pawns < 0 ? '\u2212' : '') + Math.abs(pawns).toFixed(2)
}

// White's share of the bar and graph, 0..1: half for equal, near the ends for a
// won game, with mate at the very end.
export function whiteShare(score) {
    if (!score) return 0.5
    if ('mate' in score) return score.mate > 0 || (score.mate === 0 && score.winner === 'w') ? 1 : 0
    return 1 / (1 + Math.exp(-score.cp / 250))
}
