// kestrum analyse on the committed collection: four of the engine's games with a
// blunder planted in each (one Chess960, one from a FEN), a short mate, a game
// with an illegal move and one whose start cannot be played.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readFileSync, writeFileSync, appendFileSync, existsSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { listGames, readPgn, gameSpans } from '../../../web/src/pgn.js'
import { parseCommentTags } from '../../../web/src/pgn-tags.js'
import { COLLECTION, ENGINE, run, start } from './helpers.js'

const dir = mkdtempSync(join(tmpdir(), 'kestrum-analyse-'))
const input = readFileSync(COLLECTION, 'utf8')
const NODES = ['--nodes', '20000']

const pgnRun = run([...NODES, '--jobs', '3', '-o', join(dir, 'out.pgn'), COLLECTION])
const jsonRun = run([...NODES, '--jobs', '2', '--json', '-'], { input })

function games(text) {
    return gameSpans(text).map(({ start, end }) => text.slice(start, end))
}

test('every game is written in input order, the broken ones reported on standard error with their number', async () => {
    const { code, stderr } = await pgnRun
    assert.equal(code, 0, stderr)
    const written = games(readFileSync(join(dir, 'out.pgn'), 'utf8'))
    assert.deepEqual(written.map((g) => listGames(g)[0].headers.Round), ['1', '2', '3', '4', '5', '6', '7'])
    assert.match(stderr, /^game 5: Move 7\. Bf1 is not legal there; the game was read up to it\.$/m)
    assert.match(stderr, /^game 6: The game's start position \(FEN header\): .*king/im)
    assert.equal(stderr.match(/^game \d+:/gm).length, 2, stderr)
    assert.match(stderr, /^analyse: 7 games, \d+ positions searched, 2 with a problem \(above\)$/m)

    // The broken game: its legal moves reviewed, where it stopped said in the last comment.
    const broken = readPgn(written[4]).game
    assert.deepEqual(broken.mainLine().slice(1).map((n) => n.move.san).slice(-2), ['Nf3', 'Qxe4+'])
    assert.match(broken.end.comment, /^\[%eval -?\d+\.\d\d\].*Reading stopped: Move 7\. Bf1 is not legal there/)
    assert.match(written[5], /\[FEN "8\/8\/8\/4p3\/4P3\/8\/8\/8 w - - 0 1"\]\n\[Result "\*"\]\n\n\{Not analysed: The game's start position/)
})

test('each planted blunder is marked ?? with the better line as a variation', async () => {
    const { stdout } = await pgnRun.then(() => jsonRun)
    const reviews = stdout.trim().split('\n').map((line) => JSON.parse(line))
    const text = readFileSync(join(dir, 'out.pgn'), 'utf8')
    const written = games(text)
    let planted = 0
    input.split(/\n(?=\[Event)/).forEach((source, i) => {
        const blunder = listGames(source)[0].headers.Blunder
        if (!blunder) return
        planted++
        const [, number, dots, san] = blunder.match(/^(\d+)(\.+) (\S+)$/)
        const review = reviews[i]
        const fenMove = Number((review.fen.split(' ')[5])) * 2 - (review.fen.split(' ')[1] === 'w' ? 2 : 1)
        const ply = Number(number) * 2 - (dots === '.' ? 1 : 0) - fenMove
        const move = review.moves[ply - 1]
        assert.equal(move.san, san, `game ${i + 1}`)
        assert.equal(move.mark, 'blunder', `game ${i + 1}: ${blunder} is marked ${move.mark}`)
        assert.ok(move.line.length > 0 && move.bestSan !== san)
        // In the PGN: the move, its NAG $4, the words, the better line in brackets.
        const flat = written[i].replace(/\s+/g, ' ')
        const moveText = `${number}${dots} ${san}`
        assert.ok(flat.includes(`${moveText} $4 {[%eval `), `game ${i + 1}: ${moveText} $4 in\n${flat}`)
        assert.match(flat, new RegExp(`\\$4 \\{\\[%eval [-#\\d.]+\\] Blunder\\. ${escape(move.bestSan)} was best\\.\\} \\(${number}${dots.length > 1 ? '\\.\\.\\.' : '\\.'} ${escape(move.bestSan)}[ )]`))
    })
    assert.equal(planted, 5)
})

test('the annotated PGN reads back through the page reader with every score the JSON gives', async () => {
    const { stdout } = await pgnRun.then(() => jsonRun)
    const reviews = stdout.trim().split('\n').map((line) => JSON.parse(line))
    const written = games(readFileSync(join(dir, 'out.pgn'), 'utf8'))
    for (const i of [0, 1, 2, 3, 4, 6]) {
        const { game, warning } = readPgn(written[i])
        assert.equal(warning, null, `game ${i + 1}`)
        const nodes = game.mainLine()
        const review = reviews[i]
        assert.equal(nodes.length, review.moves.length + 1)
        assert.deepEqual(parseCommentTags(nodes[0].comment).eval, review.start.eval)
        review.moves.forEach((move, k) => {
            const node = nodes[k + 1]
            assert.equal(node.move.uci, move.uci)
            const tag = parseCommentTags(node.comment).eval
            if (move.eval.mate === 0) assert.equal(tag, null) // mate on the board: no score to give
            else assert.deepEqual(tag, move.eval, `game ${i + 1} ply ${k + 1}`)
            const nag = { inaccuracy: 6, mistake: 2, blunder: 4 }[move.mark]
            assert.deepEqual(node.nags, nag ? [nag] : [])
            // The better line branches off before the move played.
            assert.equal(nodes[k].children.length, move.line.length ? 2 : 1, `game ${i + 1} ply ${k + 1}`)
            if (move.line.length) assert.equal(nodes[k].children[1].move.san, move.bestSan)
        })
        assert.equal(typeof review.accuracy.white, 'number')
        assert.match(written[i], new RegExp(`\\[WhiteAccuracy "${review.accuracy.white.toFixed(1)}"\\]`))
    }
    // Chess960 and a start from a FEN keep their headers, and castling is read back.
    assert.match(written[2], /\[Variant "Chess960"\]/)
    assert.ok(readPgn(written[2]).game.mainLine().some((n) => n.move?.castle))
    assert.match(written[3], /\[SetUp "1"\]\n\[FEN "r1bqk2r\/pppp1ppp\/2n2n2\/2b1p3\/2B1P3\/2N2N2\/PPPP1PPP\/R1BQK2R w KQkq - 6 5"\]/)
    assert.match(written[3], /\n\n\{\[%eval -?\d\.\d\d\]\} 5\. /)
    // The short mate: the last move is mate and the game's result stays.
    assert.deepEqual(reviews[6].moves.at(-1), { ...reviews[6].moves.at(-1), san: 'Qxf7#', eval: { mate: 0 } })
    assert.equal(reviews[6].result, '1-0')
    assert.equal(reviews[5].error.startsWith("The game's start position"), true)
})

test('--nodes gives the same output from run to run, whatever the number of jobs', async () => {
    await pgnRun
    const again = await run([...NODES, '--jobs', '1', '--quiet', COLLECTION])
    assert.equal(again.code, 0)
    assert.equal(again.stderr.replace(/^game \d+: .*\n/gm, ''), '') // --quiet: the problems only
    assert.equal(again.stdout, readFileSync(join(dir, 'out.pgn'), 'utf8'))
})

test('stopped with Ctrl-C and started again with --resume, it writes the same as a run that was not stopped', async () => {
    const nodes = ['--nodes', '100000', '--jobs', '1']
    const output = join(dir, 'resumed.pgn')
    const first = start([...nodes, '-o', output, COLLECTION])
    await first.waitFor(/^game 5: /m) // four games reviewed, the fifth read: then Ctrl-C
    first.child.kill('SIGINT')
    const stopped = await first.done
    assert.equal(stopped.code, 130, stopped.stderr)
    const kept = games(readFileSync(output, 'utf8'))
    assert.ok(kept.length >= 4 && kept.length < 7, `${kept.length} games written before the stop`)
    assert.match(stopped.stderr, new RegExp(`analyse: stopped; ${kept.length} of 7 games written; run again with --resume to go on`))
    // A game cut off in the middle, as a kill -9 in a write would leave it: dropped and done again.
    appendFileSync(output, '[Event "Analysis test collection"]\n[Round "6"]\n\n1. e4 {[%eval 0.3')
    const resumed = await run([...nodes, '-o', output, '--resume', COLLECTION])
    assert.equal(resumed.code, 0, resumed.stderr)
    const whole = await run([...nodes, COLLECTION])
    assert.equal(readFileSync(output, 'utf8'), whole.stdout)
    // Only the games not written were reviewed again.
    const searched = (text) => Number(text.match(/^analyse: 7 games, (\d+) positions searched/m)[1])
    assert.ok(searched(resumed.stderr) < searched(whole.stderr), `${searched(resumed.stderr)} of ${searched(whole.stderr)}`)
    const reported = [...resumed.stderr.matchAll(/^game (\d+): /gm)].map((m) => Number(m[1]))
    assert.deepEqual(reported, [5, 6].filter((n) => n > kept.length))
})

test('--resume refuses the output of another collection, and bad options are named', async () => {
    const other = join(dir, 'other.pgn')
    writeFileSync(other, '[Event "Else"]\n[Round "1"]\n[White "X"]\n[Black "Y"]\n[Result "*"]\n\n1. e4 *\n\n')
    const refused = await run([...NODES, '-o', other, '--resume', COLLECTION])
    assert.equal(refused.code, 1)
    assert.match(refused.stderr, /game 1 is not the input's game 1 \(its Event differs\)/)
    assert.ok(existsSync(other) && readFileSync(other, 'utf8').startsWith('[Event "Else"]'))
    const cases = [
        [['--nodes', '0'], /--nodes takes a whole number of at least 1, not "0"/],
        [['--nodes', '5', '--depth', '3'], /give one of --nodes, --depth and --movetime/],
        [['--resume'], /--resume needs --output FILE/],
        [['--frobnicate'], /unknown option --frobnicate/],
        [['a.pgn', 'b.pgn'], /one input file at a time/],
        [['worker', 'a.pgn'], /a worker reads no file/],
    ]
    for (const [args, message] of cases) {
        const result = await run(args)
        assert.equal(result.code, 2, args.join(' '))
        assert.match(result.stderr, message)
    }
    const missing = await run([join(dir, 'nowhere.pgn')])
    assert.equal(missing.code, 1)
    assert.match(missing.stderr, /kestrum analyse: ENOENT: no such file or directory/)
    const help = await run(['--help'])
    assert.match(help.stdout, /kestrum analyse worker/)
})

function escape(text) {
    return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
}

test('kestrum analyse, the engine\'s own subcommand, runs this command with the engine beside it', async () => {
    const { spawnSync } = await import('node:child_process')
    const kestrum = join(dirname(ENGINE), 'kestrum')
    const viaEngine = spawnSync(kestrum, ['analyse', ...NODES, '--quiet', COLLECTION], { encoding: 'utf8', env: { ...process.env, KESTRUM_ENGINE: '' } })
    assert.equal(viaEngine.status, 0, viaEngine.stderr)
    await pgnRun
    assert.equal(viaEngine.stdout, readFileSync(join(dir, 'out.pgn'), 'utf8'))
    const help = spawnSync(kestrum, ['--help'], { encoding: 'utf8' })
    assert.match(help.stdout, /^ {2}kestrum analyse \[OPTIONS\] \[FILE\]$/m)
    const noScript = spawnSync(kestrum, ['analyse'], { encoding: 'utf8', env: { ...process.env, KESTRUM_ANALYSE: join(dir, 'none.js') } })
    assert.notEqual(noScript.status, 0)
    assert.match(noScript.stderr, /Cannot find module|none\.js/)
    const noNode = spawnSync(kestrum, ['analyse'], { encoding: 'utf8', env: { ...process.env, KESTRUM_NODE: join(dir, 'no-node') } })
    assert.equal(noNode.status, 127)
    assert.match(noNode.stderr, /kestrum analyse: could not run .*no-node \(No such file or directory\): it needs Node\.js 20 or later/)
})
