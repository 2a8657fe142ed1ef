// The collection's games on a BullMQ queue in Redis: `submit` puts a job a game
// on it and writes the reviewed games in input order once the workers have
// stored them all; `worker` takes jobs and reviews them with the same code as
// `kestrum analyse`. A game's result is stored once, under the collection and
// the game's number (HSETNX), so a job run twice cannot write it twice.
import { hostname } from 'node:os'
import { basename } from 'node:path'
import { Queue, Worker, WaitingError } from 'bullmq'
import IORedis from 'ioredis'
import { Engine } from './engine.js'
import { reviewGame } from './review.js'
import { formatResult, openOutput } from './output.js'
import { readInput } from './input.js'

const resultsKey = (options, collection) => `${options.queue}:results:${collection}`
const metaKey = (options, collection) => `${options.queue}:collection:${collection}`
const jobId = (collection, number) => `${collection}#${number}`

// `say` hears of Redis being away: at once, then every ten seconds while it stays away.
function connect(url, say) {
    // BullMQ's blocking commands need ioredis to wait for Redis however long it
    // is away (a restart) rather than give up after some retries.
    const connection = new IORedis(url, { maxRetriesPerRequest: null, retryStrategy: (times) => Math.min(times * 100, 1000) })
    let said = 0
    connection.on('error', (error) => {
        if (Date.now() - said < 10000) return
        said = Date.now()
        say(`Redis at ${url.replace(/\/\/[^@/]*@/, '//***@')}: ${error.message || error.code}; trying again`)
    })
    connection.on('ready', () => (said = 0))
    return connection
}

async function counts(queue) {
    return queue.getJobCounts('waiting', 'active', 'delayed', 'failed', 'prioritized')
}

function countText(c, done) {
    return `waiting ${c.waiting + c.delayed + c.prioritized}, active ${c.active}, done ${done}, failed ${c.failed}`
}

export async function runSubmit(options) {
    const collection = options.collection ?? (options.file && options.file !== '-' ? basename(options.file).replace(/\.pgn$/i, '') : null)
    if (!collection) throw new Error('standard input has no name: give the collection one with --collection NAME')
    if (!/^[\w.-]+$/.test(collection)) throw new Error(`the collection's name "${collection}" may hold only letters, digits, ".", "_" and "-"`)
    const texts = readInput(options.file)
    const connection = connect(options.redis, (text) => options.quiet || process.stderr.write(`submit: ${text}\n`))
    const queue = new Queue(options.queue, { connection })
    queue.on('error', () => {})
    try {
        const meta = { total: String(texts.length), limit: JSON.stringify(options.limit), line: String(options.line) }
        const known = await connection.hgetall(metaKey(options, collection))
        if (known.total && (known.total !== meta.total || known.limit !== meta.limit || known.line !== meta.line)) {
            throw new Error(`collection "${collection}" is on the queue already with ${known.total} games and the limit ${known.limit}: ` +
                'give this one another --collection name')
        }
        await connection.hset(metaKey(options, collection), meta)

        // The games not stored yet go on the queue; a failed job of this
        // collection from an earlier submit is tried again.
        const stored = new Set((await connection.hkeys(resultsKey(options, collection))).map(Number))
        for (const job of await queue.getFailed(0, -1)) if (job?.data?.collection === collection) await job.retry()
        const jobs = []
        for (let number = 1; number <= texts.length; number++) {
            if (stored.has(number)) continue
            jobs.push({
                name: 'game',
                data: { collection, number, text: texts[number - 1], limit: options.limit, line: options.line },
                opts: {
                    jobId: jobId(collection, number), attempts: options.attempts, backoff: { type: 'fixed', delay: 1000 },
                    removeOnComplete: true, removeOnFail: false,
                },
            })
        }
        for (let i = 0; i < jobs.length; i += 500) await queue.addBulk(jobs.slice(i, i + 500))
        if (!options.quiet) process.stderr.write(`submit: collection "${collection}": ${texts.length} games, ${jobs.length} put on queue "${options.queue}"\n`)

        // Waits for every game to be stored, or its job to have failed for good.
        let failed = []
        let lastLine = ''
        let shown = 0
        for (;;) {
            const done = await connection.hlen(resultsKey(options, collection))
            const c = await counts(queue)
            failed = c.failed > 0 ? (await queue.getFailed(0, -1)).filter((job) => job?.data?.collection === collection) : []
            failed = failed.filter((job) => !stored.has(job.data.number))
            const line = `submit: ${done}/${texts.length} games stored (${countText(c, done)})`
            const finished = done + failed.length >= texts.length
            // A line when the counts change, at most every two seconds off a terminal.
            if (!options.quiet && line !== lastLine && (process.stderr.isTTY || finished || Date.now() - shown > 2000)) {
                process.stderr.write(process.stderr.isTTY ? `\r\x1b[K${line}${finished ? '\n' : ''}` : `${line}\n`)
                lastLine = line
                shown = Date.now()
            }
            if (finished) break
            await new Promise((resolve) => setTimeout(resolve, 500))
        }

        const output = openOutput({ ...options, resume: false }, texts)
        const key = resultsKey(options, collection)
        for (let from = 1; from <= texts.length; from += 200) {
            const numbers = Array.from({ length: Math.min(200, texts.length - from + 1) }, (_, i) => from + i)
            const values = await connection.hmget(key, ...numbers.map(String))
            values.forEach((value, i) => {
                const number = numbers[i]
                if (value !== null) {
                    const result = JSON.parse(value)
                    if (result.warning && !options.quiet) process.stderr.write(`game ${number}: ${result.warning}\n`)
                    output.write(formatResult(result, options.json))
                    return
                }
                const job = failed.find((j) => j.data.number === number)
                const reason = `the job failed: ${job?.failedReason ?? 'no result was stored'}`
                process.stderr.write(`game ${number}: ${reason}\n`)
                output.write(options.json ? `${JSON.stringify({ game: number, error: reason })}\n` : `[Result "*"]\n\n{Not analysed: ${reason.replace(/[{}]/g, '')}} *\n\n`)
            })
        }
        output.close()
        return failed.length ? 1 : 0
    } finally {
        await queue.close()
        connection.disconnect()
    }
}

export async function runWorker(options) {
    const name = `${hostname()}:${process.pid}`
    const log = (text) => {
        if (!options.quiet) process.stderr.write(`worker ${name}: ${text}\n`)
    }
    const connection = connect(options.redis, log)
    const store = connect(options.redis, () => {})
    const queue = new Queue(options.queue, { connection: store })
    queue.on('error', () => {})

    // One engine for each game this worker reviews at a time.
    const idle = []
    const busy = new Set()
    let handingBack = false
    let done = 0

    const worker = new Worker(options.queue, async (job, token) => {
        const { collection, number, text, limit, line } = job.data
        log(`game ${number} of "${collection}" started (attempt ${job.attemptsMade + 1})`)
        // Busy from before it starts, so that a stop while it starts hands the game back too.
        const engine = idle.pop() ?? new Engine({ command: options.engine, args: options.engineArgs, hash: options.hash })
        busy.add(engine)
        let result
        const started = Date.now()
        try {
            if (!engine.process) await engine.start()
            if (handingBack) throw new Error('stopped')
            result = await reviewGame(engine, text, number, { limit, line })
        } catch (error) {
            busy.delete(engine)
            engine.kill() // a new one for the next game
            if (handingBack) {
                // Stopped mid-game: the job goes back for another worker at once.
                await job.moveToWait(token)
                log(`game ${number} of "${collection}" handed back`)
                throw new WaitingError()
            }
            throw error
        }
        busy.delete(engine)
        idle.push(engine)
        const value = JSON.stringify({ ...result, worker: name, ms: Date.now() - started })
        const written = await store.hsetnx(resultsKey(options, collection), String(number), value)
        done++
        const c = await counts(queue)
        log(`game ${number} of "${collection}" ${written ? 'stored' : 'was stored already'}, ${result.positions} positions in ` +
            `${((Date.now() - started) / 1000).toFixed(1)} s (queue: ${countText(c, done)} here)`)
        return { written }
    }, {
        connection,
        concurrency: options.concurrency,
        // The lock is renewed every half of lockDuration from this process's event
        // loop, which the engines (other processes) never block; so a lock runs out
        // only when the worker is gone, and another worker's stalled check, every
        // stalledInterval, puts its job back on the queue.
        lockDuration: options.lockDuration,
        stalledInterval: options.stalledInterval,
        maxStalledCount: options.attempts,
    })
    let complained = 0
    worker.on('error', (error) => {
        // Each command that fails while Redis is away says so: once in ten seconds is enough.
        if (Date.now() - complained < 10000) return
        complained = Date.now()
        log(`queue: ${error.message}`)
    })
    worker.on('failed', (job, error) => job && log(`game ${job.data.number} of "${job.data.collection}" failed: ${error.message}`))
    worker.on('stalled', (id) => log(`job ${id} was left by a worker that stopped; it goes back on the queue`))

    // The first SIGTERM or SIGINT lets the games in hand finish; a second hands
    // them back to the queue at once.
    let stops = 0
    const closed = new Promise((resolve) => {
        const stop = () => {
            stops++
            if (stops === 1) {
                log('stopping: finishing the games in hand (stop again to hand them back)')
                worker.close().then(resolve)
            } else if (stops === 2) {
                log('handing the games in hand back to the queue')
                handingBack = true
                for (const engine of busy) engine.kill()
            }
        }
        process.on('SIGTERM', stop)
        process.on('SIGINT', stop)
    })
    await worker.waitUntilReady()
    log(`waiting for games on queue "${options.queue}" at ${options.redis.replace(/\/\/[^@/]*@/, '//***@')} (${options.concurrency} at a time)`)
    await closed
    for (const engine of idle) await engine.stop()
    await queue.close()
    store.disconnect()
    connection.disconnect()
    log(`stopped after ${done} games`)
    return 0
}
