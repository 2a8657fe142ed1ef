// The review's settings against a judge: every setting the page offers marks the
// moves of the committed games (fixtures/oracle: a 40-move game and two games at
// the lowest level, full of mistakes) as Stockfish does at depth 14 often enough,
// and seldom marks a move the judge finds fine; a setting too shallow to offer
// fails the same test. The judge's marks use the usual curve of its centipawns;
// Kestrum's use its own win/draw/loss chances (review.js).
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { reviewAgreement } from './oracle.js'
import { REVIEW_SETTINGS } from '../src/review.js'

const here = dirname(fileURLToPath(import.meta.url))
const folder = join(here, 'fixtures', 'oracle')
const games = readdirSync(folder).filter((f) => f.endsWith('.pgn')).sort().map((f) => readFileSync(join(folder, f), 'utf8'))
// As measured (README): the offered settings agree on 77% of the moves and flag
// 8% that the judge finds fine; depth 8 agrees on 72% and flags 10%.
const AGREE = 0.75
const INVENTED = 0.085

function passes(result) {
    return result.agree / result.moves >= AGREE && result.invented / result.moves <= INVENTED
}

const describe = (setting, r) => `${setting}: ${r.agree}/${r.moves} marks as the judge's, ${r.found}/${r.flagged} of its flagged moves found, ${r.invented} flagged that it did not`

test('every review setting offered agrees with Stockfish at depth 14 on the committed games; depth 8 does not', async () => {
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
