// The review's settings against a judge: every setting the page offers marks the
// moves of the committed games (fixtures/oracle: a 40-move game and two games at
// the lowest level, full of mistakes) as Stockfish does at depth 14 often enough,
// and seldom marks a move the judge finds fine; a setting too shallow to offer
// fails the same test. The judge's marks use the usual curve of its centipawns;
// Kestrum's use its own win/draw/loss chances (review.js).
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, reviewAgreement, STOCKFISH } from './oracle.js'
import { REVIEW_SETTINGS } from '../src/review.js'

const here = dirname(fileURLToPath(import.meta.url))
const folder = join(here, 'fixtures', 'oracle')
const games = readdirSync(folder).filter((f) => f.endsWith('.pgn')).sort().map((f) => readFileSync(join(folder, f), 'utf8'))
// The bar a setting must pass on these games (README has the measurements): a
// mark within a step of the judge's on 93% of the moves, at most three of the
// judge's blunders called a fine move, at most 3% of the moves called a mistake or
// a blunder where the judge finds them fine. The margins are wide because the
// engine's marks at a fixed depth differ a little from run to run (README). In
// five runs depth 14 had 209-212 of the 220 moves within a step, 0 to 2 blunders
// missed, 2 to 4 moves called mistakes wrongly; depth 8 193-199, 3-4 and 7-10.
function passes(r) {
    return r.near / r.moves >= 0.93 && r.missedBlunders <= 3 && r.falseSerious / r.moves <= 0.03
}

test('every review setting offered agrees with Stockfish at depth 14 on the committed games; depth 8 does not', async () => {
    assert.ok(existsSync(STOCKFISH), `the judge, ${STOCKFISH}, is missing: scripts/install-deps.sh installs Debian's stockfish (or set STOCKFISH)`)
    // The judge's marks are searched once, for the first setting, and kept.
    let judgeMarks = null
    for (const { value } of REVIEW_SETTINGS) {
        const result = await reviewAgreement(games, value, { judgeMarks })
        judgeMarks = result.judged
        assert.ok(result.moves > 200, `${result.moves} moves judged`)
        assert.ok(passes(result), describe(value, result))
    }
    const shallow = await reviewAgreement(games, 'depth 8', { judgeMarks })
    assert.ok(!passes(shallow), describe('depth 8', shallow))
})
