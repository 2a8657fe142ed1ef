// One native engine process spoken to in standard UCI: one search thread and a
// table of its own, so that a game's scores at a node budget depend on nothing
// but the game.
import { spawn } from 'node:child_process'
import { createInterface } from 'node:readline'

export class Engine {
    // `command` is the program, `args` its arguments (e.g. ["--standard-uci"]).
    constructor({ command, args = [], hash = 16 }) {
        this.command = command
        this.args = args
        this.hash = hash
        this.process = null
        this.waiters = []
        this.lines = []
        this.chess960 = null
        this.dead = null
    }

    async start() {
        const child = spawn(this.command, this.args, { stdio: ['pipe', 'pipe', 'inherit'] })
        this.process = child
        const failed = new Promise((resolve) => {
            child.on('error', (error) => resolve(error))
            child.on('exit', (code, signal) => resolve(new Error(`the engine stopped (${signal ?? `exit code ${code}`})`)))
        })
        failed.then((error) => {
            this.dead = error
            for (const waiter of this.waiters.splice(0)) waiter.reject(new Error(`${this.command}: ${error.message}`))
        })
        child.stdin.on('error', () => {}) // a write to an engine that died shows as its exit above
        createInterface({ input: child.stdout }).on('line', (line) => this.#line(line))
        await this.#exchange('uci', (line) => line === 'uciok')
        this.#send('setoption name Threads value 1')
        this.#send(`setoption name Hash value ${this.hash}`)
        await this.#exchange('isready', (line) => line === 'readyok')
        return this
    }

    // Readies the engine for a new game: an empty table, so that nothing of an
    // earlier game changes this one's scores.
    async newGame({ chess960 }) {
        if (this.chess960 !== chess960) {
            this.#send(`setoption name UCI_Chess960 value ${chess960}`)
            this.chess960 = chess960
        }
        this.#send('ucinewgame')
        await this.#exchange('isready', (line) => line === 'readyok')
    }

    // Searches the position after `moves` (UCI) from `fen` with `limit`
    // ({nodes}|{depth}|{movetime}): {score: {cp}|{mate} for the side to move,
    // pv: [uci], best: uci, depth, nodes}.
    async search(fen, moves, limit) {
        // An empty table for every position: its score then depends on the game
        // up to it and the limit alone, not on the searches made before it, and
        // an engine whose hashing keys are drawn anew each run (as kestrum-uci's
        // were) still gives the same scores at a node budget from run to run.
        this.#send('ucinewgame')
        this.#send(`position fen ${fen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`)
        const go = 'nodes' in limit ? `go nodes ${limit.nodes}` : 'depth' in limit ? `go depth ${limit.depth}` : `go movetime ${limit.movetime}`
        let info = null
        const done = await this.#exchange(go, (line) => {
            if (line.startsWith('info ') && / score /.test(line) && !/ multipv [2-9]| multipv \d\d/.test(line)) {
                const parsed = parseInfo(line)
                if (parsed.score && !parsed.bound) info = parsed
                else if (parsed.score && !info) info = parsed
            }
            return line.startsWith('bestmove')
        })
        const best = done.split(/\s+/)[1]
        if (!info) throw new Error(`the engine answered "${done}" without a score`)
        const pv = info.pv.length && info.pv[0] === best ? info.pv : [best]
        return { score: info.score, pv, best, depth: info.depth, nodes: info.nodes }
    }

    async stop() {
        if (!this.process || this.dead) return
        const exited = new Promise((resolve) => this.process.once('exit', resolve))
        this.#send('quit')
        const timer = setTimeout(() => this.process.kill('SIGKILL'), 2000)
        await exited
        clearTimeout(timer)
    }

    kill() {
        if (this.process && !this.dead) this.process.kill('SIGKILL')
    }

    #send(text) {
        if (!this.dead) this.process.stdin.write(`${text}\n`)
    }

    // Sends `text` and resolves with the first line for which `until` is true.
    #exchange(text, until) {
        return new Promise((resolve, reject) => {
            if (this.dead) return reject(new Error(`${this.command}: ${this.dead.message}`))
            this.waiters.push({ until, resolve, reject })
            this.#send(text)
        })
    }

    #line(line) {
        const waiter = this.waiters[0]
        if (waiter && waiter.until(line.trim())) {
            this.waiters.shift()
            waiter.resolve(line.trim())
        }
    }
}

export function parseInfo(line) {
    const words = line.trim().split(/\s+/)
    const info = { score: null, bound: false, pv: [], depth: 0, nodes: 0 }
    for (let i = 1; i < words.length; i++) {
        const word = words[i]
        if (word === 'depth') info.depth = Number(words[++i])
        else if (word === 'nodes') info.nodes = Number(words[++i])
        else if (word === 'score') {
            const kind = words[++i]
            const value = Number(words[++i])
            info.score = kind === 'mate' ? { mate: value } : { cp: value }
            if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') {
                info.bound = true
                i++
            }
        } else if (word === 'pv') {
            info.pv = words.slice(i + 1)
            break
        } else if (word === 'string') break
    }
    return info
}
