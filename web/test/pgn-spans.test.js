// Where each game of a collection lies: the reader reads the same game from its
// own text as from the whole collection.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { gameSpans, listGames, readPgn, writePgn } from '../src/pgn.js'

const COLLECTION = `[Event "One"]
[Result "1-0"]

1. e4 e5 (1... c5 2. Nf3 {a (nested) word} (2. c3 d5)) 2. Nf3 $1 Nc6 1-0

1. d4 d5 2. c4 *
[Event "Three"]
[FEN "8/8/8/4p3/4P3/8/8/8 w - - 0 1"]

1. a3 *

; a comment line between games
[Event "Four"]

1. e4 Ke7 2. Qh5 {unfinished
`

test('each span holds one game, the same one the reader finds at its index', () => {
    const fixture = readFileSync(new URL('./fixtures/review-game.pgn', import.meta.url), 'utf8')
    for (const text of [COLLECTION, fixture + '\n' + fixture, '']) {
        const spans = gameSpans(text)
        const games = listGames(text)
        assert.equal(spans.length, games.length)
        spans.forEach(({ start, end }, i) => {
            const own = text.slice(start, end)
            assert.deepEqual(listGames(own).map((g) => g.headers), [games[i].headers])
            let whole = null
            let alone = null
            try { whole = writePgn(readPgn(text, i).game) } catch (error) { whole = error.message }
            try { alone = writePgn(readPgn(own).game) } catch (error) { alone = error.message }
            assert.equal(alone, whole, `game ${i + 1}`)
        })
    }
    assert.equal(gameSpans(COLLECTION).length, 4)
})
