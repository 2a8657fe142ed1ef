// The review's marks against Stockfish's at a deep search (an oracle for this
// test only), on 20 positions of the committed collection: each planted blunder
// and the plies 6, 10, 14 and 18 of its four engine games, chosen before looking.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { gameSpans, listGames } from '../../../web/src/pgn.js'
import { Engine } from '../lib/engine.js'
import { markSteps, oracleMarks } from '../lib/oracle.js'
import { COLLECTION, run } from './helpers.js'

const STOCKFISH = process.env.STOCKFISH ?? '/usr/games/stockfish'

test('on 20 positions the marks agree with Stockfish at depth 18, the planted blunders marked ?? by both', async (t) => {
    const text = readFileSync(COLLECTION, 'utf8')
    const games = gameSpans(text).map(({ start, end }) => text.slice(start, end)).slice(0, 4)
    const ours = await run(['--nodes', '100000', '--json', '--quiet', COLLECTION])
    assert.equal(ours.code, 0, ours.stderr)
    const reviews = ours.stdout.trim().split('\n').map((line) => JSON.parse(line))
    const stockfish = await new Engine({ command: STOCKFISH }).start()
    const rows = []
    try {
        for (const [g, game] of games.entries()) {
            const review = reviews[g]
            const fen = review.fen.split(' ')
            const [, number, dots] = listGames(game)[0].headers.Blunder.match(/^(\d+)(\.+) /)
            const blunder = (Number(number) - Number(fen[5])) * 2 + (dots === '.' ? 1 : 2) - (fen[1] === 'w' ? 0 : 1)
            const plies = [6, 10, 14, 18, blunder]
            const theirs = await oracleMarks(stockfish, game, { depth: 18, plies })
            for (const [k, ply] of plies.entries()) {
                rows.push({ game: g + 1, ply, san: theirs[k].san, ours: review.moves[ply - 1].mark, theirs: theirs[k].mark, planted: ply === blunder })
                assert.equal(review.moves[ply - 1].san, theirs[k].san)
            }
        }
    } finally {
        await stockfish.stop()
    }
    const table = rows.map((r) => `${r.game} ${r.ply} ${r.san} ${r.ours} ${r.theirs}`).join('\n')
    assert.equal(rows.length, 20)
    for (const row of rows.filter((r) => r.planted)) {
        assert.deepEqual([row.ours, row.theirs], ['blunder', 'blunder'], table)
    }
    const same = rows.filter((r) => markSteps(r.ours, r.theirs) === 0).length
    t.diagnostic(`${same} of 20 marks the same as Stockfish's`)
    assert.ok(same >= 16, `${same} of 20 the same:\n${table}`)
    assert.ok(rows.every((r) => markSteps(r.ours, r.theirs) <= 1), table)
})
