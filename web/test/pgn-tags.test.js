// The [%eval] and [%clk] tags of PGN comments: read from what boards write, the
// rest of the comment kept, and the analysis command's tags read back the same.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { evalTag, parseCommentTags } from '../src/pgn-tags.js'

test('eval and clock tags are read and taken out of the comment', () => {
    const cases = [
        ['[%eval 0.35]', { cp: 35 }, null, ''],
        ['[%eval -1.2] [%clk 0:03:00]', { cp: -120 }, 180, ''],
        ['[%clk 1:02:03.5] a fine move [%eval 2.07,24]', { cp: 207 }, 3723.5, 'a fine move'],
        ['[%eval #3]', { mate: 3 }, null, ''],
        ['[%eval #-12] mate ahead', { mate: -12 }, null, 'mate ahead'],
        ['[%eval +0.00]', { cp: 0 }, null, ''],
        ['[%eval -0.004]', { cp: 0 }, null, ''],
        ['[%clk 0:00:07]', null, 7, ''],
        ['[%clk 5:09]', null, 309, ''],
        ['just words', null, null, 'just words'],
        ['', null, null, ''],
    ]
    for (const [comment, score, clk, text] of cases) {
        assert.deepEqual(parseCommentTags(comment), { eval: score, clk, text }, comment)
    }
})

test('tags it does not know, or cannot read, stay in the text', () => {
    assert.deepEqual(parseCommentTags('[%csl Ge4] [%eval 0.5]  [%cal Ge2e4]'),
        { eval: { cp: 50 }, clk: null, text: '[%csl Ge4] [%cal Ge2e4]' })
    assert.deepEqual(parseCommentTags('[%eval big] [%clk soon]'),
        { eval: null, clk: null, text: '[%eval big] [%clk soon]' })
    assert.deepEqual(parseCommentTags(undefined), { eval: null, clk: null, text: '' })
})

test('the tag written for a score reads back as that score', () => {
    for (const score of [{ cp: 35 }, { cp: -120 }, { cp: 0 }, { cp: 1234 }, { mate: 4 }, { mate: -1 }]) {
        const tag = evalTag(score)
        assert.match(tag, /^\[%eval (#-?\d+|-?\d+\.\d\d)\]$/)
        assert.deepEqual(parseCommentTags(`${tag} text`), { eval: score, clk: null, text: 'text' })
    }
    assert.equal(evalTag({ cp: 35 }), '[%eval 0.35]')
    assert.equal(evalTag({ mate: -3 }), '[%eval #-3]')
})
