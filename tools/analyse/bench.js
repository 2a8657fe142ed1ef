#!/usr/bin/env node
// The analysis benchmarks (not tests): throughput of `kestrum analyse` at a fixed
// node budget with 1, 2, 4 and all cores; the same collection through the Redis
// queue with 1, 2 and 4 workers and the queue's cost per game; and the review's
// marks against Stockfish's on every move of the committed collection.
//
//   node bench.js [--games N] [--plies N] [--nodes N] [--cores 1,2,4,15] [--workers 1,2,4]
//                 [--collection FILE] [--quality] [--stockfish-depth N]
//
// The collection is the engine's own games from the referee's balanced openings,
// made once at 5000 nodes a move (or read from --collection).
import './lib/register.js'
import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { availableParallelism, tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'

const { Engine } = await import('./lib/engine.js')
const { playGame } = await import('./lib/selfplay.js')
const { gameSpans } = await import('../../web/src/pgn.js')
const { RedisServer } = await import('./test/redis.js')
const { markSteps, oracleMarks } = await import('./lib/oracle.js')

const args = process.argv.slice(2)
const option = (name, fallback) => {
    const i = args.indexOf(name)
    return i >= 0 ? args[i + 1] : fallback
}
const games = Number(option('--games', 60))
const plies = Number(option('--plies', 60))
const nodes = Number(option('--nodes', 50000))
const cores = option('--cores', `1,2,4,${availableParallelism()}`).split(',').map(Number)
const workerCounts = option('--workers', '1,2,4').split(',').map(Number).filter((n) => n > 0)
const here = fileURLToPath(new URL('.', import.meta.url))
const engineCommand = process.env.KESTRUM_ENGINE ?? join(here, '..', '..', 'build', 'kestrum-uci')
const dir = mkdtempSync(join(tmpdir(), 'kestrum-analyse-bench-'))
const CLI = join(here, 'cli.js')

// Runs the command; under /usr/bin/time when it is there, whose last line of standard
// error gives the CPU seconds of the command and its engines.
const TIME = existsSync('/usr/bin/time') ? '/usr/bin/time' : null
function runCli(cliArgs) {
    return new Promise((resolve, reject) => {
        const command = TIME ? [TIME, ['-f', 'cpu %U %S', process.execPath, CLI, ...cliArgs]] : [process.execPath, [CLI, ...cliArgs]]
        const child = spawn(...command, { env: { ...process.env, KESTRUM_ENGINE: engineCommand }, stdio: ['ignore', 'pipe', 'pipe'] })
        let stdout = ''
        let stderr = ''
        child.stdout.on('data', (d) => (stdout += d))
        child.stderr.on('data', (d) => (stderr += d))
        const cpu = () => {
            const match = stderr.match(/^cpu ([\d.]+) ([\d.]+)$/m)
            return match ? Number(match[1]) + Number(match[2]) : null
        }
        child.on('close', (code) => (code === 0 ? resolve({ stdout, stderr, cpu: cpu() }) : reject(new Error(`cli ${cliArgs.join(' ')}: ${code}\n${stderr}`))))
    })
}

async function makeCollection() {
    const file = option('--collection', join(tmpdir(), `kestrum-bench-${games}x${plies}.pgn`))
    if (existsSync(file)) return file
    const openings = readFileSync(join(here, '..', '..', 'tests', 'e2e', 'openings', 'balanced.epd'), 'utf8').trim().split('\n')
    const engine = await new Engine({ command: engineCommand }).start()
    const texts = []
    for (let i = 0; i < games; i++) {
        const fen = openings[(i * 37) % openings.length].split(' ').slice(0, 4).join(' ') + ' 0 1'
        texts.push(await playGame(engine, { fen, plies, nodes: 5000, headers: { Event: 'Analysis benchmark', Round: String(i + 1) } }))
    }
    await engine.stop()
    writeFileSync(file, texts.join('\n'))
    return file
}

const collection = await makeCollection()
const count = gameSpans(readFileSync(collection, 'utf8')).length
console.log(`collection ${collection}: ${count} games; --nodes ${nodes} a position; ${availableParallelism()} cores (shared with other work)`)

const searched = (stderr) => Number(stderr.match(/(\d+) positions searched/)[1])
const local = {}
let expected = null
for (const jobs of cores) {
    const started = process.hrtime.bigint()
    const { stdout, stderr, cpu } = await runCli(['--nodes', String(nodes), '--jobs', String(jobs), collection])
    const seconds = Number(process.hrtime.bigint() - started) / 1e9
    const positions = searched(stderr)
    local[jobs] = { seconds, rate: positions / seconds }
    expected ??= stdout
    if (stdout !== expected) throw new Error(`--jobs ${jobs} wrote other output than --jobs ${cores[0]}`)
    const perCore = local[jobs].rate / (local[cores[0]].rate * (jobs / cores[0]))
    console.log(`analyse --jobs ${String(jobs).padStart(2)}: ${positions} positions in ${seconds.toFixed(1)} s, ` +
        `${Math.round(local[jobs].rate)} positions/s, ${perCore.toFixed(2)} of linear` +
        (cpu ? `; ${(positions / cpu).toFixed(1)} positions a CPU second (${(cpu / seconds).toFixed(1)} cores busy)` : ''))
}

if (workerCounts.length) {
    const redis = await new RedisServer().start()
    try {
        for (const count of workerCounts) {
            const workers = Array.from({ length: count }, () => spawn(process.execPath, [CLI, 'worker', '--redis', redis.url, '--quiet'],
                { env: { ...process.env, KESTRUM_ENGINE: engineCommand }, stdio: 'ignore' }))
            await new Promise((resolve) => setTimeout(resolve, 1000)) // connected and waiting
            const started = process.hrtime.bigint()
            const { stdout } = await runCli(['submit', '--redis', redis.url, '--nodes', String(nodes), '--collection', `bench-${count}`, '--quiet', collection])
            const seconds = Number(process.hrtime.bigint() - started) / 1e9
            if (stdout !== expected) throw new Error(`the queue with ${count} workers wrote other output than kestrum analyse`)
            const client = redis.client()
            const stored = Object.values(await client.hgetall(`kestrum-analyse:results:bench-${count}`)).map((v) => JSON.parse(v))
            client.disconnect()
            const positions = stored.reduce((sum, r) => sum + r.positions, 0)
            const work = stored.reduce((sum, r) => sum + r.ms, 0) / 1000 // seconds of reviewing, the engines' and the code around them
            const rate = positions / seconds
            const same = local[count] ? ` ${(rate / local[count].rate).toFixed(2)} of analyse --jobs ${count};` : ''
            // Per game: the workers' time that went to other than reviewing (taking the job, storing the
            // result, waiting for the next; the end of the run with idle workers counts too).
            const overhead = ((seconds * count - work) / stored.length) * 1000
            console.log(`queue, ${count} worker${count > 1 ? 's' : ' '}: ${positions} positions in ${seconds.toFixed(1)} s, ${Math.round(rate)} positions/s,${same} ` +
                `${overhead.toFixed(0)} ms a game outside the review`)
            for (const worker of workers) worker.kill('SIGTERM')
            await Promise.all(workers.map((w) => new Promise((resolve) => w.on('exit', resolve))))
        }
    } finally {
        await redis.kill()
    }
}

if (args.includes('--quality')) {
    const depth = Number(option('--stockfish-depth', 18))
    const fixture = join(here, 'test', 'fixtures', 'collection.pgn')
    const text = readFileSync(fixture, 'utf8')
    const texts = gameSpans(text).map(({ start, end }) => text.slice(start, end))
    const { stdout } = await runCli(['--nodes', String(nodes), '--json', '--quiet', fixture])
    const reviews = stdout.trim().split('\n').map((line) => JSON.parse(line))
    const stockfish = await new Engine({ command: process.env.STOCKFISH ?? '/usr/games/stockfish' }).start()
    const tally = { same: 0, one: 0, more: 0 }
    const differ = []
    for (const [i, review] of reviews.entries()) {
        if (review.error || review.warning) continue
        const theirs = await oracleMarks(stockfish, texts[i], { depth })
        theirs.forEach((mark, k) => {
            const ours = review.moves[k].mark
            const steps = markSteps(ours, mark.mark)
            tally[steps === 0 ? 'same' : steps === 1 ? 'one' : 'more']++
            if (steps) differ.push(`game ${i + 1} ply ${mark.ply} ${mark.san}: ours ${ours}, Stockfish ${mark.mark}`)
        })
    }
    await stockfish.stop()
    const total = tally.same + tally.one + tally.more
    console.log(`marks against Stockfish depth ${depth} on ${total} moves: ${tally.same} the same, ${tally.one} one step apart, ${tally.more} further`)
    for (const line of differ) console.log(`  ${line}`)
}
