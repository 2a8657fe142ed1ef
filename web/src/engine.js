// The page's side of the engine: the package's handle (npm/, its browser entry)
// and the page's own policy around it. One search at a time: a new one gives up
// the running one first (its promise resolves as cancelled), so that the page
// never waits behind a search it no longer wants. Levels come from the engine's
// UCI_Elo option; a move search at full strength is one at the top level.
// main.js hands it the package's startEngine (the tests another).

const START_TIMEOUT_MS = 20000
// A timed search that overruns its time by this much means a stuck worker.
const OVERRUN_MS = 15000
// A search to a depth has no time of its own: this long means a stuck worker.
const DEPTH_TIMEOUT_MS = 120000
const CANCELLED = Symbol('cancelled')

export class EngineFailure extends Error {}

export class PageEngine {
    // start(options) starts the package's engine (its startEngine); onFailure(message)
    // when it cannot start or stops working.
    constructor({ workerUrl, wasmUrl, onFailure = () => {}, start }) {
        this.workerUrl = workerUrl
        this.wasmUrl = wasmUrl
        this.onFailure = onFailure
        this.startEngine = start
        this.handle = null
        this.failed = null
        this.current = null // {controller} of the search running or queued
        this.chess960 = null // what the engine was last told
        this.levels = { min: 800, max: 2400 }
        this.offered = new Set()
    }

    get running() {
        return this.handle !== null && this.failed === null
    }

    get searching() {
        return this.current !== null
    }

    async start() {
        this.quit()
        this.failed = null
        this.chess960 = null
        try {
            const start = await this.#starter()
            this.handle = await start({ timeout: START_TIMEOUT_MS })
        } catch (error) {
            this.#fail(error.message)
            throw new EngineFailure(this.failed)
        }
        const handle = this.handle
        handle.onError((error) => {
            if (handle === this.handle) this.#fail(error.message)
        })
        for (const option of handle.options) this.offered.add(option.name)
        const elo = handle.options.find((option) => option.name === 'UCI_Elo')
        if (elo) this.levels = { min: elo.min, max: elo.max }
        // Win, draw and loss chances beside the score, where the engine gives them.
        if (this.offered.has('UCI_ShowWDL')) await this.#setOptions({ UCI_ShowWDL: true })
    }

    restart() {
        return this.start()
    }

    quit() {
        this.stop()
        const handle = this.handle
        this.handle = null
        handle?.quit().catch(() => {})
    }

    // The engine's move in play: {bestmove, score (side to move), cancelled}.
    // elo null: full strength. limit: {movetime} or a clock {wtime, btime, winc, binc}.
    move({ fen, moves, chess960 = false, elo = null, limit }) {
        const full = elo === null || elo >= this.levels.max
        const budget = limit.movetime ?? Math.max(limit.wtime, limit.btime)
        return this.#search(chess960, (signal) => this.handle.bestMove({
            fen, moves, ...limit, ...(full ? {} : { elo }), signal, timeout: budget + OVERRUN_MS,
        }))
    }

    // A fixed search at full strength (hints, the review): {bestmove, score, cancelled}.
    best({ fen, moves, chess960 = false, depth, movetime }) {
        const limit = depth !== undefined ? { depth } : { movetime }
        return this.#search(chess960, (signal) => this.handle.bestMove({
            fen, moves, ...limit, signal, timeout: movetime !== undefined ? movetime + OVERRUN_MS : DEPTH_TIMEOUT_MS,
        }))
    }

    // An analysis until stop() or the next search: onInfo(info) with each report
    // ({depth, multipv, score, bound, wdl, pv}); resolves when it ends.
    analyse({ fen, moves, chess960 = false, lines = 1, onInfo }) {
        // A report that comes in after the page gave the search up (the engine's last
        // lines before its bestmove) belongs to a search nobody is watching.
        return this.#search(chess960, (signal) => this.handle.analysis({
            fen, moves, lines, signal, onInfo: (info) => { if (!signal.aborted) onInfo(pageInfo(info)) },
        }).done)
    }

    // Gives up the running search; its promise resolves as cancelled.
    stop() {
        this.current?.controller.abort(CANCELLED)
        this.current = null
    }

    async #search(chess960, run) {
        if (this.failed || !this.handle) throw new EngineFailure(this.failed ?? 'the engine is not running')
        this.stop()
        const search = { controller: new AbortController() }
        this.current = search
        const { signal } = search.controller
        try {
            if (this.chess960 !== chess960) {
                this.chess960 = chess960
                await this.#setOptions({ UCI_Chess960: chess960 })
            }
            if (signal.aborted) return { bestmove: null, score: null, cancelled: true }
            const result = await run(signal)
            return { bestmove: result.bestmove === '0000' ? null : result.bestmove, score: result.score ?? null, wdl: result.wdl ?? null, cancelled: false }
        } catch (error) {
            if (signal.aborted && signal.reason === CANCELLED) return { bestmove: null, score: null, cancelled: true }
            this.#fail(error.message)
            throw new EngineFailure(this.failed)
        } finally {
            if (this.current === search) this.current = null
        }
    }

    #setOptions(values) {
        return this.handle.setOptions(values, { timeout: START_TIMEOUT_MS })
    }

    // A page opened as a file may neither start a worker from a path nor fetch the
    // .wasm: the package's kestrum/inline entry (the build's engine-inline.js) has both.
    async #starter() {
        const here = typeof location === 'undefined' ? null : location
        if (!here || here.protocol !== 'file:') {
            const url = (path) => (here ? new URL(path, here.href) : path)
            const urls = { workerUrl: url(this.workerUrl), wasmUrl: url(this.wasmUrl) }
            return (options) => this.startEngine({ ...urls, ...options })
        }
        if (!self.kestrumInline) {
            await new Promise((resolve, reject) => {
                const script = document.createElement('script')
                script.src = new URL('engine-inline.js', new URL(this.workerUrl, location.href)).href
                script.onload = resolve
                script.onerror = () => reject(new Error('engine-inline.js did not load'))
                document.head.appendChild(script)
            })
        }
        return (options) => self.kestrumInline.startEngine(options)
    }

    #fail(message) {
        if (this.failed) return
        this.failed = message
        this.current = null
        const handle = this.handle
        this.handle = null
        handle?.quit().catch(() => {})
        this.onFailure(message)
    }
}

// The package's report as the page reads it: the bound beside the score.
export function pageInfo(info) {
    const { bound = null, ...score } = info.score ?? {}
    const wdl = info.wdl ?? null
    return { depth: info.depth, multipv: info.multipv, score: info.score ? score : null, bound, wdl, pv: info.pv }
}
