// The page's sections apart from the browser: premoves, time controls, the stored
// state and the address, the review's accuracy and marks, [%clk]/[%eval] on nodes.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { Game } from '../src/game.js'
import { premoveFor, readTimeControl } from '../src/play.js'
import { gameFromHash, gameHash, restore, sameGame, snapshot } from '../src/storage.js'
import { accuracy, classify, whiteJudgement, winChances } from '../src/review.js'
import { readTags } from '../src/pgn-io.js'
import { readPgn } from '../src/pgn.js'

test('a premove is played when legal after the reply, dropped when not; a promotion without a choice is a queen', () => {
    const game = new Game()
    const after = game.play('e4')
    const reply = game.play('d5', after)
    const legal = game.legalMoves(reply)
    assert.equal(premoveFor({ from: 'e4', to: 'd5' }, legal).san, 'exd5')
    assert.equal(premoveFor({ from: 'e4', to: 'e5' }, legal).san, 'e5')
    // The reply blocked it.
    const blocked = game.play('e5', after)
    assert.equal(premoveFor({ from: 'e4', to: 'e5' }, game.legalMoves(blocked)), null)
    assert.equal(premoveFor(null, legal), null)
    const promote = new Game('4k3/1P6/8/8/8/8/8/4K3 w - - 0 1')
    assert.equal(premoveFor({ from: 'b7', to: 'b8' }, promote.legalMoves(promote.root)).promotion, 'q')
    assert.equal(premoveFor({ from: 'b7', to: 'b8', promotion: 'n' }, promote.legalMoves(promote.root)).promotion, 'n')
})

test('time controls are read from the select\'s values', () => {
    assert.deepEqual(readTimeControl('move:500'), { kind: 'move', ms: 500 })
    assert.deepEqual(readTimeControl('clock:180000:2000'), { kind: 'clock', base: 180000, increment: 2000 })
})

test('the stored state gives back the tree, the position shown, an ending and the clocks; the address its main line', () => {
    const game = new Game()
    let node = game.root
    for (const san of ['e4', 'e5', 'Nf3']) node = game.play(san, node)
    const side = game.play('Nc3', game.root.children[0].children[0])
    side.comment = 'a side line [%clk 0:01:00]'
    game.played = true
    game.finish('1-0', 'Black resigns')
    const play = { userColor: 'b', control: { kind: 'clock', base: 60000, increment: 0 }, clock: { remaining: () => ({ w: 50000, b: 40000 }), running: 'b', increment: 0 } }
    const data = JSON.parse(JSON.stringify(snapshot({ game, node: side, mode: 'play', orientation: 'b', play, settings: { level: '1200' } })))
    const back = restore(data)
    assert.ok(sameGame(back.game, game))
    assert.equal(back.node.move.san, 'Nc3')
    assert.equal(back.node.clock, 60)
    assert.equal(back.game.played, true)
    assert.deepEqual(back.game.outcome(), { result: '1-0', reason: 'Black resigns', node: back.game.end })
    assert.deepEqual([back.userColor, back.orientation, back.clock.w, back.clock.b, back.settings.level], ['b', 'b', 50000, 40000, '1200'])
    assert.equal(restore({ version: 1, pgn: 42 }), null)
    assert.equal(restore(null), null)
    // The address.
    assert.equal(gameHash(game), '#moves=e2e4.e7e5.g1f3')
    assert.ok(sameGame(gameFromHash(gameHash(game)), game))
    const chess960 = new Game('bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1', { chess960: true })
    chess960.play('e4')
    assert.ok(sameGame(gameFromHash(gameHash(chess960)), chess960))
    // Bad addresses open nothing, or the moves up to the first that is not legal.
    assert.equal(gameFromHash('#fen=nonsense'), null)
    assert.equal(gameFromHash(''), null)
    assert.equal(gameFromHash('#moves=e2e4.e2e4').mainLine().length, 2)
})

test('accuracy: one blunder among good moves weighs; without it the side is near 100%', () => {
    const side = (losses) => {
        const nodes = [{}]
        for (const loss of losses) nodes.push({ move: { color: 'w' }, review: { loss, mark: classify({ cp: 0 }, { cp: 0 }, 'w', false).mark } })
        return accuracy(nodes).accuracy.w
    }
    const clean = side(Array(20).fill(0))
    const hung = side([...Array(19).fill(0), 1.2])
    assert.ok(clean > 99, `${clean}`)
    assert.ok(hung < 80, `a queen hung among 19 best moves: ${hung}`)
    assert.ok(side(Array(20).fill(0.05)) > side([...Array(19).fill(0.05), 0.8]))
})

test('marks from the engine\'s own chances where it gives them; scores turned to White\'s side', () => {
    assert.deepEqual(whiteJudgement({ cp: 50 }, { win: 300, draw: 600, loss: 100 }, 'b'), { cp: -50, wdl: { win: 100, draw: 600, loss: 300 } })
    assert.equal(winChances({ cp: 0, wdl: { win: 500, draw: 500, loss: 0 } }), 0.5)
    assert.equal(classify({ cp: 0, wdl: { win: 300, draw: 400, loss: 300 } }, { cp: -100, wdl: { win: 50, draw: 350, loss: 600 } }, 'w', false).mark, 'blunder')
    assert.equal(classify({ cp: 0 }, { cp: 0 }, 'w', true).mark, 'best')
})

test('[%eval] and [%clk] of a PGN are the nodes\' scores and clocks', () => {
    const { game } = readPgn('1. e4 { [%eval 0.3] [%clk 0:03:00] } e5 { [%eval #-2] } 2. Qh5 *')
    readTags(game)
    const [, e4, e5, qh5] = game.mainLine()
    assert.deepEqual(e4.eval, { cp: 30 })
    assert.equal(e4.clock, 180)
    assert.deepEqual(e5.eval, { mate: -2 })
    assert.equal(qh5.eval, null)
})
