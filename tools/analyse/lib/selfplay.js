// Games for tests and benchmarks, played by the engine itself at a node budget
// (so the same each time), with a blunder planted where asked: at that ply the
// move played is the one the engine thinks worst.
import { Game } from '../../../web/src/game.js'
import { writePgn } from '../../../web/src/pgn.js'

// Plays `opening` (SAN) and then to `plies` plies from `fen` (Chess960 when asked); at ply `blunderAt` (1-based)
// the worst move by a search of each. Returns the PGN text, with a "Blunder"
// header naming that move as "12. Qxe5" or "12... Qxe5".
export async function playGame(engine, { fen, chess960 = false, opening = [], plies, blunderAt = null, nodes, headers = {} }) {
    const game = fen ? new Game(fen, { chess960 }) : new Game(undefined, { chess960 })
    await engine.newGame({ chess960 })
    let node = game.root
    for (const san of opening) node = game.play(san, node)
    let blunder = null
    for (let ply = opening.length + 1; ply <= plies && !game.outcome(node, { rules: true }); ply++) {
        let uci
        if (ply === blunderAt) {
            let worst = null
            for (const move of node.position.moves()) {
                const reply = await engine.search(game.startFen, [...game.uciMoves(node), move.uci], { nodes })
                const score = 'mate' in reply.score ? (reply.score.mate > 0 ? 100000 : -100000) : reply.score.cp
                if (!worst || score > worst.score) worst = { uci: move.uci, score } // the opponent's best: our worst
            }
            uci = worst.uci
        } else uci = (await engine.search(game.startFen, game.uciMoves(node), { nodes })).best
        const [, turn, , , , number] = node.fen.split(' ')
        node = game.play(uci, node)
        if (ply === blunderAt) blunder = `${number}${turn === 'w' ? '.' : '...'} ${node.move.san}`
    }
    return writePgn(game, { ...headers, ...(blunder ? { Blunder: blunder } : {}) })
}
