// Writes test/fixtures/collection.pgn: the engine's own games with a planted
// blunder each (standard, Chess960, from a FEN), then a game with an illegal
// move and one whose start cannot be played. Run again only to change it:
//   node --import ./lib/register.js test/make-collection.js ../../build/kestrum-uci
import { writeFileSync } from 'node:fs'
import { Engine } from '../lib/engine.js'
import { playGame } from '../lib/selfplay.js'
import { chess960Fen } from '../../../web/src/rules.js'

const engine = await new Engine({ command: process.argv[2] ?? 'kestrum-uci' }).start()
const nodes = 20000
const games = []
const head = (round, white, black, extra = {}) => ({ Event: 'Analysis test collection', Round: String(round), White: white, Black: black, ...extra })
games.push(await playGame(engine, { opening: ['e4', 'c5', 'Nf3', 'd6'], plies: 36, blunderAt: 17, nodes, headers: head(1, 'Kestrum', 'Kestrum') }))
games.push(await playGame(engine, { opening: ['d4', 'Nf6', 'c4', 'e6'], plies: 40, blunderAt: 22, nodes, headers: head(2, 'Kestrum', 'Kestrum') }))
games.push(await playGame(engine, { fen: chess960Fen(Number(process.env.SP ?? 518 + 100)), chess960: true, plies: 40, blunderAt: 25, nodes,
    headers: head(3, 'Kestrum', 'Kestrum') }))
games.push(await playGame(engine, { fen: 'r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5', plies: 30, blunderAt: 12, nodes,
    headers: head(4, 'Kestrum', 'Kestrum') }))
await engine.stop()
games.push(`[Event "Analysis test collection"]
[Round "5"]
[White "Broken"]
[Black "Record"]
[Result "0-1"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. Nxe5 Qd4 6. Nf3 Qxe4+ 7. Bf1 Bg4
8. Be2 O-O-O 0-1
`)
games.push(`[Event "Analysis test collection"]
[Round "6"]
[White "No"]
[Black "Kings"]
[SetUp "1"]
[FEN "8/8/8/4p3/4P3/8/8/8 w - - 0 1"]
[Result "*"]

1. a3 *
`)
games.push(`[Event "Analysis test collection"]
[Round "7"]
[White "Kestrum"]
[Black "Kestrum"]
[Blunder "3... Nf6"]
[Result "1-0"]

1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0
`)
writeFileSync(new URL('./fixtures/collection.pgn', import.meta.url), games.join('\n'))
