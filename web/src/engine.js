// The engine in its Web Worker: one UCI line per message each way. One search runs
// at a time; a new search stops the running one first, so the page never waits on
// the engine and never reads a stale answer as a fresh one.

const START_TIMEOUT_MS = 20000
// A timed search that overruns its time by this much means a stuck worker.
const OVERRUN_MS = 15000

export class EngineFailure extends Error {}

export class Engine {
    constructor(workerUrl, { onFailure = () => {}, onLine = () => {} } = {}) {
        this.workerUrl = workerUrl
        this.onFailure = onFailure
        this.onLine = onLine
        this.options = new Map() // what the page set, sent again after a restart
        this.spins = new Map() // the engine's spin options: name -> {min, max, default}
        this.offered = new Set() // the names of every option the engine offers
        this.failed = null
        this.#reset()
    }

    #reset() {
        this.worker = null
        this.current = null // the search the engine is running
        this.pending = [] // tasks waiting for the engine to be idle
        this.waiters = [] // {test, resolve, reject} for start-up answers
    }

    async start() {
        this.failed = null
        let compiling = null
        try {
            if (location.protocol === 'file:') {
                this.worker = await inlineWorker(this.workerUrl)
            } else {
                // The .wasm is fetched and compiled here while the worker starts, and
                // handed to it: a .wasm that cannot be fetched is known at once.
                const url = new URL(this.workerUrl, location.href)
                compiling = compileWasm(new URL('kestrum.wasm', url))
                url.searchParams.set('module', 'posted')
                this.worker = new Worker(url)
            }
        } catch (error) {
            this.#fail(startMessage(error))
            throw new EngineFailure(this.failed)
        }
        const worker = this.worker
        compiling?.then((module) => {
            if (worker !== this.worker) return
            try {
                worker.postMessage(module)
            } catch {
                worker.postMessage({ compileWasm: true }) // a browser that cannot send a module
            }
        }, (error) => {
            if (worker !== this.worker) return
            if (error instanceof WebAssembly.CompileError && !error.fetched) {
                worker.postMessage({ compileWasm: true })
            } else {
                this.#fail(`its WebAssembly file could not be loaded (${error.message})`)
            }
        })
        worker.onmessage = (event) => {
            if (worker !== this.worker) return
            for (const line of String(event.data).split('\n')) if (line.trim()) this.#receive(line.trim())
        }
        worker.onerror = (event) => {
            event.preventDefault()
            if (worker === this.worker) this.#fail(event.message || 'the engine\'s worker stopped with an error')
        }
        worker.onmessageerror = () => {
            if (worker === this.worker) this.#fail('the engine sent a message the page cannot read')
        }
        this.#send('uci')
        await this.#expect((line) => line === 'uciok', START_TIMEOUT_MS, 'the engine did not answer "uci"')
        for (const [name, value] of this.options) this.#send(`setoption name ${name} value ${value}`)
        this.#send('isready')
        await this.#expect((line) => line === 'readyok', START_TIMEOUT_MS, 'the engine did not answer "isready"')
        this.#pump()
    }

    // Ends the worker and starts a new one with the same options.
    async restart() {
        this.#terminate()
        return this.start()
    }

    get running() {
        return this.worker !== null && this.failed === null
    }

    get searching() {
        return this.current !== null
    }

    // Options apply from the next search on (UCI changes them only between searches).
    setOption(name, value) {
        this.options.set(name, String(value))
        this.#enqueue({ kind: 'lines', lines: [`setoption name ${name} value ${value}`] })
    }

    newGame() {
        this.#enqueue({ kind: 'lines', lines: ['ucinewgame', 'isready'] })
    }

    // Searches `moves` (UCI) from `fen`; `go` is the rest of the go command
    // ("movetime 500", "infinite", ...). Resolves to {bestmove, ponder, cancelled}.
    // A search started later, or stop(), cancels this one.
    search({ fen, moves = [], go, onInfo = () => {}, timeLimitMs = null }) {
        return new Promise((resolve, reject) => {
            if (this.failed) {
                reject(new EngineFailure(this.failed))
                return
            }
            for (const task of this.pending) if (task.kind === 'search') task.cancelled = true
            this.pending = this.pending.filter((task) => {
                if (task.kind !== 'search') return true
                task.resolve({ bestmove: null, ponder: null, cancelled: true })
                return false
            })
            this.#cancelCurrent()
            this.#enqueue({ kind: 'search', fen, moves, go, onInfo, timeLimitMs, resolve, reject, cancelled: false })
        })
    }

    // Stops the running search; its promise resolves with cancelled set.
    stop() {
        for (const task of this.pending) {
            if (task.kind === 'search') task.resolve({ bestmove: null, ponder: null, cancelled: true })
        }
        this.pending = this.pending.filter((task) => task.kind !== 'search')
        this.#cancelCurrent()
    }

    quit() {
        this.#terminate()
    }

    #cancelCurrent() {
        if (this.current && !this.current.cancelled) {
            this.current.cancelled = true
            this.#send('stop')
        }
    }

    #enqueue(task) {
        if (this.failed || !this.worker) {
            if (task.kind !== 'search') return // sent with the options at the next start
        }
        this.pending.push(task)
        this.#pump()
    }

    #pump() {
        while (!this.current && this.pending.length > 0 && this.worker && !this.failed) {
            const task = this.pending.shift()
            if (task.kind === 'lines') {
                for (const line of task.lines) this.#send(line)
                continue
            }
            this.current = task
            const position = `position fen ${task.fen}` + (task.moves.length ? ` moves ${task.moves.join(' ')}` : '')
            this.#send(position)
            this.#send(`go ${task.go}`)
            if (task.timeLimitMs !== null) {
                task.watchdog = setTimeout(() => {
                    if (this.current === task) this.#fail('the engine did not answer in time')
                }, task.timeLimitMs + OVERRUN_MS)
            }
        }
    }

    #receive(line) {
        this.onLine(line)
        for (const waiter of [...this.waiters]) {
            if (waiter.test(line)) {
                this.waiters.splice(this.waiters.indexOf(waiter), 1)
                waiter.resolve(line)
            }
        }
        if (line.startsWith('option name ')) {
            const name = /^option name (.+?) type /.exec(line)
            if (name) this.offered.add(name[1])
            const match = /^option name (.+?) type spin default (-?\d+) min (-?\d+) max (-?\d+)/.exec(line)
            if (match) this.spins.set(match[1], { default: +match[2], min: +match[3], max: +match[4] })
            return
        }
        const task = this.current
        if (!task) return
        if (line.startsWith('info ')) {
            if (!task.cancelled) {
                const info = parseInfo(line)
                if (info) task.onInfo(info)
            }
        } else if (line.startsWith('bestmove')) {
            const [, bestmove = null, , ponder = null] = line.split(/\s+/)
            clearTimeout(task.watchdog)
            this.current = null
            task.resolve({ bestmove: bestmove === '0000' || bestmove === '(none)' ? null : bestmove, ponder, cancelled: task.cancelled })
            this.#pump()
        }
    }

    #expect(test, timeoutMs, message) {
        return new Promise((resolve, reject) => {
            const waiter = { test, resolve, reject }
            const timer = setTimeout(() => {
                this.#fail(message)
            }, timeoutMs)
            waiter.resolve = (line) => {
                clearTimeout(timer)
                resolve(line)
            }
            waiter.reject = (error) => {
                clearTimeout(timer)
                reject(error)
            }
            this.waiters.push(waiter)
        })
    }

    #send(line) {
        if (!this.worker) return
        try {
            this.worker.postMessage(line)
        } catch (error) {
            this.#fail(`the engine's worker refused a message (${error.message})`)
        }
    }

    #fail(message) {
        if (this.failed) return
        this.failed = message
        const error = new EngineFailure(message)
        const current = this.current
        const pending = this.pending
        const waiters = this.waiters
        this.#terminate()
        this.failed = message
        if (current) {
            clearTimeout(current.watchdog)
            current.reject(error)
        }
        for (const task of pending) if (task.kind === 'search') task.reject(error)
        for (const waiter of waiters) waiter.reject(error)
        this.onFailure(message)
    }

    #terminate() {
        if (this.worker) this.worker.terminate()
        if (this.current) clearTimeout(this.current.watchdog)
        this.#reset()
    }
}

// Fetches and compiles the engine's .wasm; a fetch that fails or answers with an
// error status rejects with the reason.
async function compileWasm(url) {
    let response
    try {
        response = await fetch(url, { credentials: 'same-origin' })
    } catch (error) {
        throw Object.assign(new Error(`${error.message}: ${url.pathname}`), { fetched: false })
    }
    if (!response.ok) throw Object.assign(new Error(`HTTP ${response.status} for ${url.pathname}`), { fetched: false })
    const bytes = await response.arrayBuffer()
    try {
        return await WebAssembly.compile(bytes)
    } catch (error) {
        // Bytes that are not WebAssembly, or a policy that forbids compiling on the page.
        if (!WebAssembly.validate(bytes)) throw Object.assign(new Error(`${url.pathname} is not WebAssembly`), { fetched: true })
        throw error
    }
}

function startMessage(error) {
    if (location.protocol === 'file:') {
        return `this browser does not start the engine from a page opened as a file (${error.message}); serve the folder over http instead`
    }
    return `the engine's worker could not start (${error.message})`
}

// A page opened as a file may neither load a worker from a path nor fetch the
// .wasm: the build ships both in a script, and the worker starts from a blob with
// the .wasm handed to the glue (Module.wasmBinary).
async function inlineWorker(workerUrl) {
    if (!self.kestrumInlineEngine) {
        await new Promise((resolve, reject) => {
            const script = document.createElement('script')
            script.src = new URL('engine-inline.js', new URL(workerUrl, location.href)).href
            script.onload = resolve
            script.onerror = () => reject(new Error('engine-inline.js did not load'))
            document.head.appendChild(script)
        })
    }
    const { worker, wasm } = self.kestrumInlineEngine
    const prelude = 'var Module={wasmBinary:(function(s){var b=atob(s),u=new Uint8Array(b.length);' +
        `for(var i=0;i<b.length;i++)u[i]=b.charCodeAt(i);return u})(${JSON.stringify(wasm)})};\n`
    return new Worker(URL.createObjectURL(new Blob([prelude, worker], { type: 'text/javascript' })))
}

// "info depth 12 seldepth 18 multipv 2 score cp -31 upperbound nodes ... pv e2e4 e7e5"
// -> {depth, multipv, score: {cp} | {mate}, bound, nodes, wdl, pv: [...]}; null for
// lines that carry no score (currmove, string, ...).
export function parseInfo(line) {
    const tokens = line.split(/\s+/)
    const info = { depth: 0, multipv: 1, score: null, bound: null, nodes: 0, wdl: null, pv: [] }
    for (let i = 1; i < tokens.length; i++) {
        switch (tokens[i]) {
            case 'depth': info.depth = parseInt(tokens[++i], 10); break
            case 'multipv': info.multipv = parseInt(tokens[++i], 10); break
            case 'nodes': info.nodes = parseInt(tokens[++i], 10); break
            case 'wdl': {
                // Per mille, for the side to move (UCI_ShowWDL).
                const [win, draw, loss] = tokens.slice(i + 1, i + 4).map((t) => parseInt(t, 10))
                if ([win, draw, loss].every(Number.isFinite)) info.wdl = { win, draw, loss }
                i += 3
                break
            }
            case 'score': {
                const kind = tokens[++i]
                const value = parseInt(tokens[++i], 10)
                if (kind === 'cp') info.score = { cp: value }
                else if (kind === 'mate') info.score = { mate: value }
                break
            }
            case 'lowerbound': case 'upperbound': info.bound = tokens[i]; break
            case 'pv': info.pv = tokens.slice(i + 1); i = tokens.length; break
            case 'string': i = tokens.length; break
            default: break
        }
    }
    return info.score && info.depth > 0 ? info : null
}
