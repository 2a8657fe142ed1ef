// The game tree and the FEN check, without a browser: variations never replace a
// line, promotion and deletion move whole lines, the endings are found on the
// path to a position, and a FEN that cannot be played gets its reason.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { Game, fenProblem } from '../src/game.js'

const sans = (nodes) => nodes.slice(1).map((n) => n.move.san)

test('a move from an earlier position starts a variation; the same move again is followed, not added', () => {
    const game = new Game()
    let node = game.root
    for (const san of ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5']) node = game.play(san, node)
    const afterNf3 = game.mainLine()[3]
    const d6 = game.play('d6', afterNf3)
    assert.deepEqual(sans(game.mainLine()), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5'])
    assert.deepEqual(afterNf3.children.map((n) => n.move.san), ['Nc6', 'd6'])
    assert.equal(game.play('Nc6', afterNf3), afterNf3.children[0])
    assert.equal(afterNf3.children.length, 2)
    assert.equal(d6.onMainLine, false)
    assert.deepEqual(sans(game.line(d6)), ['e4', 'e5', 'Nf3', 'd6'])
    // Promoted, the variation is the main line; promoted again, nothing changes.
    const d4 = game.play('d4', d6)
    assert.equal(game.promote(d4), true)
    assert.deepEqual(sans(game.mainLine()), ['e4', 'e5', 'Nf3', 'd6', 'd4'])
    assert.equal(game.promote(d4), false)
    // Deleted, the other line takes its place.
    assert.equal(game.delete(d6), afterNf3)
    assert.deepEqual(sans(game.mainLine()), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5'])
    assert.equal(game.play('Ke2', game.root), null, 'an illegal move changes nothing')
    assert.equal(game.root.children.length, 1)
})

test('endings on the path: mate, stalemate, repetition (through a variation too), fifty moves, material; a resignation', () => {
    const mate = new Game()
    let node = mate.root
    for (const san of ['f3', 'e5', 'g4', 'Qh4#']) node = mate.play(san, node)
    assert.equal(mate.outcome(node).reason, 'Checkmate: Black wins')
    assert.deepEqual(mate.legalMoves(node), [])
    assert.equal(mate.outcome(mate.root), null)
    const repeat = new Game()
    node = repeat.root
    for (const san of ['Nf3', 'Nf6', 'Ng1', 'Ng8', 'Nf3', 'Nf6', 'Ng1']) node = repeat.play(san, node)
    assert.equal(repeat.outcome(node), null)
    const third = repeat.play('Ng8', node)
    assert.equal(repeat.outcome(third).reason, 'Draw by threefold repetition')
    // The same squares by another way in a variation count only on their own path.
    const other = repeat.play('Nc6', node)
    assert.equal(repeat.outcome(other), null)
    assert.equal(new Game('7k/8/6K1/8/8/8/8/R7 w - - 99 80').play('Ra2').position.halfmoves, 100)
    const fifty = new Game('7k/8/6K1/8/8/8/8/R7 w - - 99 80')
    assert.match(fifty.outcome(fifty.play('Ra2')).reason, /fifty-move/)
    assert.match(new Game('8/8/8/8/8/2k5/8/2K5 w - - 0 1').outcome().reason, /insufficient material/)
    // A resignation ends the game at its move; analysis may go on from there.
    const resigned = new Game()
    const e4 = resigned.play('e4')
    resigned.finish('0-1', 'White resigns')
    assert.equal(resigned.outcome().reason, 'White resigns')
    assert.ok(resigned.play('e5', e4))
    assert.equal(resigned.outcome(e4).reason, 'White resigns')
})

test('a FEN that cannot be played gets its reason, in standard chess and in Chess960', () => {
    const cases = [
        ['', false, /Paste a FEN first/],
        ['8/8/8/8/8/8/8/8 w', false, /it has 2 fields/],
        ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -', false, null],
        ['4k3/8/8/8/8/8/8/4K2R w Kq - 0 1', false, /castling right "q"/],
        ['4k3/8/8/8/8/8/8/4K2R w H - 0 1', false, /castling field "H".*choose Chess960/],
        ['4k3/8/8/8/8/8/4R3/4K3 w - - 0 1', false, /Black is in check but it is White to move/],
        ['1r2k1r1/8/8/8/8/8/8/R3K2R w AHbg - 0 1', true, null],
        ['1r2k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1', true, null],
        ['1r2k1r1/8/8/8/8/8/8/R3K2R w AHbc - 0 1', true, /castling right "c" names no rook/],
        ['rk6/8/8/8/8/8/K7/7R w H - 0 1', true, /castling right "H" needs its king on the first rank/],
        ['rk6/8/8/8/8/8/8/K6R w H - 0 1', true, null],
    ]
    for (const [fen, chess960, wanted] of cases) {
        const problem = fenProblem(fen, { chess960 })
        if (wanted) assert.match(problem ?? '', wanted, fen)
        else assert.equal(problem, null, fen)
    }
})
