// The review's marks against a judge: Kestrum (the package's Node entry, as the
// page's review runs it) and Stockfish (Debian's, at a deep fixed depth) each
// score every position of the main line; each move is marked from the two scores
// around it by review.js, and the marks are compared.
import { spawn } from 'node:child_process'
import { createInterface } from 'node:readline'
import { startEngine } from '../../npm/dist/node.mjs'
import { readPgn } from '../src/pgn.js'
import { classify, whiteJudgement } from '../src/review.js'
import { whiteScore } from '../src/score.js'

export const STOCKFISH = process.env.STOCKFISH ?? '/usr/games/stockfish'
export const ORACLE_DEPTH = 14
const FLAGS = ['inaccuracy', 'mistake', 'blunder']

// A UCI engine on standard input and output, with one search at a time.
function uci(path) {
    const child = spawn(path, [], { stdio: ['pipe', 'pipe', 'ignore'] })
    const lines = createInterface({ input: child.stdout })
    let listener = null
    lines.on('line', (line) => listener?.(line))
    const until = (test) => new Promise((resolve) => {
        const seen = []
        listener = (line) => {
            seen.push(line)
            if (test(line)) {
                listener = null
                resolve(seen)
            }
        }
    })
    const send = (line) => child.stdin.write(`${line}\n`)
    return {
        async ready() {
            const done = until((line) => line === 'uciok')
            send('uci')
            await done
            const ready = until((line) => line === 'readyok')
            send('setoption name Threads value 1')
            send('isready')
            await ready
        },
        // {score (side to move), bestmove}
        async search(fen, moves, depth) {
            const done = until((line) => line.startsWith('bestmove'))
            send(`position fen ${fen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`)
            send(`go depth ${depth}`)
            const seen = await done
            let score = null
            // The judge's chances: the usual curve of its centipawns.
            const wdl = null
            for (const line of seen) {
                const m = / score (cp|mate) (-?\d+)(?! (lower|upper)bound)/.exec(line)
                if (!m || / multipv [2-9]/.test(line)) continue
                score = { [m[1]]: +m[2] }
            }
            return { score, wdl, bestmove: seen.at(-1).split(' ')[1] }
        },
        quit() {
            send('quit')
        },
    }
}

// The marks of every move of `game` from the scores `search(node)` gives.
async function marks(game, search) {
    const nodes = game.mainLine()
    const found = []
    for (const node of nodes) {
        const turn = node.position.turn
        if (node.position.moves().length === 0) {
            found.push({ score: node.position.isCheckmate() ? whiteScore({ mate: 0 }, turn) : { cp: 0 }, best: null })
            continue
        }
        const { score, wdl, bestmove } = await search(game.uciMoves(node))
        found.push({ score: whiteJudgement(score, wdl, turn), best: bestmove })
    }
    return nodes.slice(1).map((node, i) => classify(found[i].score, found[i + 1].score, node.move.color, node.move.uci === found[i].best).mark)
}

// Marks as steps: fine (best or good), inaccuracy, mistake, blunder.
const STEP = { best: 0, good: 0, inaccuracy: 1, mistake: 2, blunder: 3 }

// How marks `ours` agree with the judge's `theirs` (flat lists, move by move).
export function compareMarks(ours, theirs) {
    const result = { moves: ours.length, agree: 0, near: 0, judgeSerious: 0, seriousFound: 0, missedBlunders: 0, falseSerious: 0 }
    ours.forEach((mark, i) => {
        const a = STEP[mark]
        const b = STEP[theirs[i]]
        if (a === b) result.agree++
        if (Math.abs(a - b) <= 1) result.near++
        if (b >= 2) {
            result.judgeSerious++
            if (a >= 2) result.seriousFound++
        }
        if (b === 3 && a === 0) result.missedBlunders++
        if (a >= 2 && b === 0) result.falseSerious++
    })
    return result
}

// Kestrum at `setting` ("depth N") against the judge on the games of `pgns`:
// compareMarks() of all their moves, with the marks (`marked`, `judged`: a list a game).
export async function reviewAgreement(pgns, setting, { judgeMarks = null, judgeDepth = ORACLE_DEPTH } = {}) {
    const depth = +setting.split(' ')[1]
    const engine = await startEngine()
    await engine.setOptions({ UCI_ShowWDL: true })
    const judge = judgeMarks ? null : uci(STOCKFISH)
    await judge?.ready()
    const marked = []
    const judged = []
    try {
        for (const [index, pgn] of pgns.entries()) {
            const { game } = readPgn(pgn)
            const fen = game.startFen
            marked.push(await marks(game, async (moves) => {
                const { bestmove, score, wdl } = await engine.bestMove({ fen, moves, depth })
                return { bestmove, score, wdl }
            }))
            judged.push(judgeMarks?.[index] ?? await marks(game, (moves) => judge.search(fen, moves, judgeDepth)))
        }
    } finally {
        judge?.quit()
        await engine.quit()
    }
    return { ...compareMarks(marked.flat(), judged.flat()), marked, judged }
}

export function describe(setting, r) {
    return `${setting}: ${r.agree}/${r.moves} marks as the judge's, ${r.near} within a step; ` +
        `${r.seriousFound}/${r.judgeSerious} of its mistakes and blunders found, ${r.missedBlunders} of its blunders called fine; ` +
        `${r.falseSerious} mistakes or blunders it calls fine`
}
