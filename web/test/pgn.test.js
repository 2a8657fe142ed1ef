// PGN in and out of the game tree: variations, comments and NAGs round-trip;
// several games in one text; broken text gives a message, never a crash or a hang.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { Chess } from 'chess.js'
import { listGames, readPgn, writePgn } from '../src/pgn.js'
import { Game } from '../src/game.js'

const TWO_GAMES = `[Event "One"]
[White "A"]
[Black "B"]
[Result "1-0"]

{Before the first move} 1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6; a line comment
) 2. Nf3 $1 {Good} Nc6 3. Bb5 a6?! 4. Ba4 1-0

[Event "Two"]
[Result "*"]

1. d4 d5 2. c4 *
`

test('a game with nested variations, comments and NAGs is read into its tree and written back the same', () => {
    const { game, warning } = readPgn(TWO_GAMES, 0)
    assert.equal(warning, null)
    assert.deepEqual(game.mainLine().slice(1).map((n) => n.move.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'Ba4'])
    const afterE4 = game.mainLine()[1]
    assert.deepEqual(afterE4.children.map((n) => n.move.san), ['e5', 'c5'])
    const c5 = afterE4.children[1]
    assert.deepEqual(c5.children[0].children.map((n) => n.move.san), ['d6', 'd5'].slice(0, 1))
    assert.deepEqual(c5.children.map((n) => n.move.san), ['Nf3', 'c3'])
    assert.equal(game.root.comment, 'Before the first move')
    assert.equal(c5.children[0].children[0].comment, 'a line comment')
    assert.deepEqual(game.mainLine()[3].nags, [1])
    assert.deepEqual(game.mainLine()[6].nags, [6])
    assert.equal(game.outcome().result, '1-0')
    const written = writePgn(game)
    assert.match(written, /^\[Event "One"\]\n\[Site "\?"\]/)
    assert.match(written.replace(/\s+/g, ' '), /\{Before the first move\} 1\. e4 e5 \(1\.\.\. c5 2\. Nf3 \(2\. c3 d5\) 2\.\.\. d6 \{a line comment\}\) 2\. Nf3 \$1 \{Good\} 2\.\.\. Nc6 3\. Bb5 a6 \$6 4\. Ba4 1-0/)
    assert.equal(writePgn(readPgn(written).game), written)
    // Another reader takes the main line.
    const chess = new Chess()
    chess.loadPgn(written)
    assert.deepEqual(chess.history(), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'Ba4'])
    assert.ok(written.split('\n').every((line) => line.length <= 80))
})

test('several games in a text: listed with their players, each read on its own', () => {
    assert.deepEqual(listGames(TWO_GAMES).map((g) => g.title), ['1. A – B (One, 1-0)', '2. ? – ? (Two)'])
    assert.deepEqual(readPgn(TWO_GAMES, 1).game.mainLine().slice(1).map((n) => n.move.san), ['d4', 'd5', 'c4'])
    // Games without headers, one after another.
    assert.equal(listGames('1. e4 e5 1-0\n1. d4 d5 0-1\n').length, 2)
})

test('a start position, Chess960, and a tree made on the board are written so that they read back', () => {
    const { game } = readPgn('[SetUp "1"]\n[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]\n\n1. e4 Kd7 *')
    assert.equal(game.startFen, '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1')
    assert.match(writePgn(game), /\[FEN "4k3\/8\/8\/8\/8\/8\/4P3\/4K3 w - - 0 1"\]/)
    const chess960 = readPgn('[Variant "Chess960"]\n[FEN "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w AHbg - 0 1"]\n\n1. O-O-O O-O *').game
    assert.deepEqual(chess960.mainLine().slice(1).map((n) => n.move.uci), ['e1a1', 'e8g8'])
    // Moves from an earlier position made on the board: variations in the text.
    const board = new Game()
    let node = board.play('e4')
    node = board.play('e5', node)
    board.play('c5', node.parent)
    board.play('Nf3', node)
    const text = writePgn(board)
    assert.match(text, /1\. e4 e5 \(1\.\.\. c5\) 2\. Nf3 \*/)
    assert.equal(writePgn(readPgn(text).game), text)
})

test('looser SAN from other programs is read: needless disambiguation, promotion without "="', () => {
    const { game, warning } = readPgn('1. e4 e5 2. Ngf3 Nbc6 3. Bf1c4 d6 *')
    assert.equal(warning, null)
    assert.deepEqual(game.mainLine().slice(1).map((n) => n.move.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'd6'])
    const promotion = readPgn('[FEN "7k/P7/8/8/8/8/8/K7 w - - 0 1"]\n\n1. a8Q *').game
    assert.equal(promotion.end.move.san, 'a8=Q+')
})

test('broken text: a message, what could be read kept, never a crash or a hang', () => {
    const cases = [
        // [text, what happens]
        ['', /No game found/],
        ['just some words', /No game found/],
        ['[Event "x"', /No game found/],
        ['1. e4 e5 2. Ke3 Nc6 *', { moves: ['e4', 'e5'], warning: /Move 2\. Ke3 is not legal there/ }],
        ['1. e4 (1. d4 d5 (1... Qxd4) 2. c4) e5 *', { moves: ['e4', 'e5'], warning: /Move 1\.\.\. Qxd4 is not legal/ }],
        ['1. e4 {never closed', { moves: ['e4'], warning: null }],
        ['1. e4 ((((( e5', { moves: ['e4'], warning: /variation before the first move|not legal/ }],
        ['1. e4 ) ) ) e5 *', { moves: ['e4', 'e5'], warning: null }],
        ['[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n1. e4 *', /start position/],
        ['[Variant "Crazyhouse"]\n\n1. e4 *', /variant "Crazyhouse"/],
        ['1. e4 -- 2. d4 *', { moves: ['e4'], warning: /null move/ }],
        ['1. e4 e5 2. Nf3 @@@ Nc6 *', { moves: ['e4', 'e5', 'Nf3', 'Nc6'], warning: /"@@@" could not be read/ }],
        ['(('.repeat(5000) + '1. e4', { moves: [], warning: /variation/ }],
    ]
    for (const [text, wanted] of cases) {
        const started = Date.now()
        if (wanted instanceof RegExp) {
            assert.throws(() => readPgn(text), wanted, JSON.stringify(text.slice(0, 40)))
        } else {
            const { game, warning } = readPgn(text)
            assert.deepEqual(game.mainLine().slice(1).map((n) => n.move.san), wanted.moves, text.slice(0, 40))
            if (wanted.warning) assert.match(warning ?? '', wanted.warning, text.slice(0, 40))
            else assert.equal(warning, null, text.slice(0, 40))
        }
        // Not a timed test of speed: a loop that never ends would fail it.
        assert.ok(Date.now() - started < 10000)
    }
})
