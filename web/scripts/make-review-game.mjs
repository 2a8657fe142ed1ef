// Makes test/fixtures/review-game.pgn: a game of Kestrum against itself (the
// WebAssembly engine at a small fixed depth) in which White, at its 22nd move,
// leaves a piece where a pawn takes it for nothing: the blunder the review test
// expects marked. The game goes on to 40 moves; the move and the engine's
// score after it are written in the file's header tags.
//
//   node scripts/make-review-game.mjs
import { spawn } from 'node:child_process'
import { writeFileSync } from 'node:fs'
import { createInterface } from 'node:readline'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Chess } from 'chess.js'

const here = dirname(fileURLToPath(import.meta.url))
const engine = spawn('node', [join(here, '..', '..', 'npm', 'bin', 'kestrum.js'), '--standard-uci'], { stdio: ['pipe', 'pipe', 'inherit'] })
const lines = createInterface({ input: engine.stdout })
const waiting = []
lines.on('line', (line) => {
    for (const waiter of [...waiting]) if (waiter.test(line)) waiting.splice(waiting.indexOf(waiter), 1) && waiter.resolve(line)
})
const send = (line) => engine.stdin.write(line + '\n')
const until = (test) => new Promise((resolve) => waiting.push({ test, resolve }))

async function search(chess, depth) {
    let score = null
    const info = (line) => {
        const match = / score (cp|mate) (-?\d+)/.exec(line)
        if (match && !/bound/.test(line)) score = match[1] === 'cp' ? +match[2] : Math.sign(+match[2]) * 10000
        return false
    }
    waiting.push({ test: info, resolve: () => {} })
    send(`position fen ${chess.fen()}`)
    send(`go depth ${depth}`)
    const best = (await until((line) => line.startsWith('bestmove'))).split(' ')[1]
    waiting.splice(waiting.findIndex((w) => w.test === info), 1)
    return { best, score }
}

send('uci')
await until((line) => line === 'uciok')
const BLUNDER_MOVE = 22
const chess = new Chess()
let blunder = null
while (chess.history().length < 80 && !chess.isGameOver()) {
    const moveNumber = Math.floor(chess.history().length / 2) + 1
    if (!blunder && chess.turn() === 'w' && moveNumber >= BLUNDER_MOVE) {
        // A piece moved to a square that an enemy pawn attacks, worth far less after.
        for (const move of chess.moves({ verbose: true })) {
            if (!['n', 'b', 'r', 'q'].includes(move.piece) || move.captured) continue
            const after = new Chess(chess.fen())
            after.move(move)
            const takers = after.moves({ verbose: true }).filter((reply) => reply.to === move.to && reply.piece === 'p')
            if (takers.length === 0) continue
            const { score } = await search(after, 8)
            if (score !== null && score >= 250) {
                chess.move(move)
                blunder = { number: moveNumber, san: move.san, score }
                break
            }
        }
        if (blunder) continue
    }
    const { best } = await search(chess, 5)
    chess.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] })
}
send('quit')
if (!blunder || chess.history().length < 80) {
    console.error(`no game of 40 moves with the blunder (${chess.history().length} plies, blunder ${JSON.stringify(blunder)})`)
    process.exit(1)
}
chess.setHeader('Event', 'Review test game')
chess.setHeader('White', 'Kestrum depth 5')
chess.setHeader('Black', 'Kestrum depth 5')
chess.setHeader('Blunder', `${blunder.number}. ${blunder.san}`)
chess.setHeader('BlunderScore', `Black ${blunder.score} cp at depth 8`)
const path = join(here, '..', 'test', 'fixtures', 'review-game.pgn')
writeFileSync(path, chess.pgn({ maxWidth: 80 }) + '\n')
console.log(`${path}: ${chess.history().length} plies, blunder ${blunder.number}. ${blunder.san}`)
