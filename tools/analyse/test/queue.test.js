// The queue with a real redis-server: workers that die with kill -9 or are
// stopped, and Redis itself killed and started again on its append-only file.
// Every game's result is stored once and is what `kestrum analyse` writes.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { gameSpans } from '../../../web/src/pgn.js'
import { COLLECTION, run, start } from './helpers.js'
import { RedisServer } from './redis.js'

const dir = mkdtempSync(join(tmpdir(), 'kestrum-queue-'))
// Enough nodes that a game takes a while, so that it can be stopped in the middle.
const NODES = ['--nodes', '100000']
// A dead worker's job is back on the queue within about three seconds.
const WORKER = ['--lock-duration', '2000', '--stalled-interval', '1000']
const GAMES = 7
let expected // what kestrum analyse writes
const servers = []
const workers = []

before(async () => {
    const local = await run([...NODES, '--quiet', COLLECTION])
    assert.equal(local.code, 0, local.stderr)
    expected = local.stdout
})

after(async () => {
    for (const worker of workers) worker.child.kill('SIGKILL')
    for (const server of servers) await server.kill()
})

function startWorker(redis, extra = []) {
    const worker = start(['worker', '--redis', redis.url, ...WORKER, ...extra])
    workers.push(worker)
    return worker
}

function storedLines(worker) {
    return [...worker.stderr.matchAll(/game (\d+) of "[^"]+" stored,/g)].map((m) => Number(m[1]))
}

function games(text) {
    return gameSpans(text).map(({ start: s, end }) => text.slice(s, end))
}

async function results(redis, collection) {
    const client = redis.client()
    const all = await client.hgetall(`kestrum-analyse:results:${collection}`)
    client.disconnect()
    return all
}

// Every game stored once, under its number, as kestrum analyse writes it; the
// submit command's output the same bytes.
async function checkResults(redis, collection, output) {
    const stored = await results(redis, collection)
    assert.deepEqual(Object.keys(stored).map(Number).sort((a, b) => a - b), Array.from({ length: GAMES }, (_, i) => i + 1))
    const want = games(expected)
    for (const [number, value] of Object.entries(stored)) {
        assert.equal(JSON.parse(value).pgn.trimEnd(), want[number - 1], `game ${number}`)
    }
    assert.equal(readFileSync(output, 'utf8'), expected)
}

test('three workers, one killed with kill -9 in the middle of a game and one stopped twice: every game stored once', async () => {
    const redis = await new RedisServer().start()
    servers.push(redis)
    const three = [startWorker(redis), startWorker(redis), startWorker(redis)]
    await Promise.all(three.map((w) => w.waitFor(/waiting for games/)))
    const output = join(dir, 'kill.pgn')
    const submit = start(['submit', '--redis', redis.url, ...NODES, '--collection', 'kill', '-o', output, COLLECTION])

    // The first worker to start one of the long games (1 to 4) dies in it.
    const started = await Promise.race(three.map((w, i) => w.waitFor(/game ([1-4]) of "kill" started/).then((m) => ({ i, number: Number(m[1]) }))))
    const victim = three[started.i]
    victim.child.kill('SIGKILL')
    const killed = await victim.done
    assert.equal(killed.signal, 'SIGKILL')
    assert.ok(!storedLines(victim).includes(started.number), `game ${started.number} was stored before the kill`)

    // Another stopped twice while it has a long game: that game goes back to the queue at once.
    const others = three.filter((w) => w !== victim)
    const inHand = /game ([1-4]) of "kill" started \(attempt \d+\)(?![\s\S]*game \1 of "kill" stored)/
    const picked = await Promise.race(others.map((w) => w.waitFor(inHand).then((m) => ({ w, number: Number(m[1]) }))))
    const second = picked.w
    second.child.kill('SIGTERM')
    await second.waitFor(/stopping: finishing the games in hand/) // two signals at once would arrive as one
    second.child.kill('SIGTERM')
    const stopped = await second.done
    assert.equal(stopped.code, 0, stopped.stderr)
    assert.match(stopped.stderr, new RegExp(`game ${picked.number} of "kill" handed back`))
    assert.ok(!storedLines(second).includes(picked.number))
    const third = others.find((w) => w !== second)

    const done = await submit.done
    assert.equal(done.code, 0, done.stderr)
    assert.match(done.stderr, new RegExp(`submit: ${GAMES}/${GAMES} games stored \\(waiting 0, active 0, done ${GAMES}, failed 0\\)`))
    await checkResults(redis, 'kill', output)

    // The killed worker's game was stored by another; no game was stored twice.
    const stored = await results(redis, 'kill')
    assert.notEqual(JSON.parse(stored[started.number]).worker.split(':')[1], String(victim.child.pid))
    assert.notEqual(JSON.parse(stored[picked.number]).worker.split(':')[1], String(second.child.pid))
    const all = three.flatMap(storedLines)
    assert.deepEqual([...all].sort((a, b) => a - b), Array.from({ length: GAMES }, (_, i) => i + 1), three.map((w) => w.stderr).join('\n'))
    assert.match(three.map((w) => w.stderr).join('\n'), /left by a worker that stopped/)

    // The last worker stops when asked, after the game it has, if any.
    third.child.kill('SIGTERM')
    const last = await third.done
    assert.equal(last.code, 0)
    assert.match(last.stderr, /stopped after \d+ games/)
})

test('Redis killed and started again on its append-only file in the middle of a run: nothing lost', async () => {
    const redis = await new RedisServer().start()
    servers.push(redis)
    const two = [startWorker(redis), startWorker(redis)]
    await Promise.all(two.map((w) => w.waitFor(/waiting for games/)))
    const output = join(dir, 'restart.pgn')
    const submit = start(['submit', '--redis', redis.url, ...NODES, '--collection', 'restart', '-o', output, COLLECTION])
    await Promise.race(two.map((w) => w.waitFor(/game \d+ of "restart" stored/)))
    const before = Object.keys(await results(redis, 'restart'))
    assert.ok(before.length >= 1 && before.length < GAMES, `${before.length} stored before the restart`)
    await redis.kill('SIGKILL')
    await new Promise((resolve) => setTimeout(resolve, 500))
    await redis.start()
    const after = Object.keys(await results(redis, 'restart'))
    for (const number of before) assert.ok(after.includes(number), `game ${number} lost in the restart`)

    const done = await submit.done
    assert.equal(done.code, 0, done.stderr)
    await checkResults(redis, 'restart', output)
    for (const worker of two) worker.child.kill('SIGTERM')
    for (const worker of two) assert.equal((await worker.done).code, 0)

    // Submitted again, the collection is written from the store without a search.
    const again = await run(['submit', '--redis', redis.url, ...NODES, '--collection', 'restart', COLLECTION])
    assert.equal(again.code, 0, again.stderr)
    assert.equal(again.stdout, expected)
    assert.match(again.stderr, /7 games, 0 put on queue/)
    // The same name for another collection or limit is refused.
    const clash = await run(['submit', '--redis', redis.url, '--nodes', '5000', '--collection', 'restart', COLLECTION])
    assert.equal(clash.code, 1)
    assert.match(clash.stderr, /collection "restart" is on the queue already with 7 games/)
})
