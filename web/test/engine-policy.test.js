// The page's policy around the package's handle (src/engine.js), with a handle
// made here that answers as the package's does: one search at a time (a new one
// gives up the running one, which resolves as cancelled), the levels from UCI_Elo,
// full strength as no elo, a failure reported once.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { pageInfo, PageEngine } from '../src/engine.js'

// A handle whose searches end when their signal aborts, or when finish() is called.
function fakeHandle() {
    const calls = []
    const handle = {
        options: [{ name: 'UCI_Elo', type: 'spin', min: 1000, max: 2000 }, { name: 'UCI_ShowWDL', type: 'check' }],
        calls,
        onError(listener) { handle.crash = listener },
        setOptions: async (values) => { calls.push(['setOptions', values]) },
        bestMove(options) {
            calls.push(['bestMove', options])
            return new Promise((resolve, reject) => {
                options.signal.addEventListener('abort', () => reject(options.signal.reason))
                handle.finish = (bestmove = 'e2e4') => resolve({ bestmove, score: { cp: 20 }, wdl: { win: 400, draw: 500, loss: 100 } })
            })
        },
        analysis(options) {
            calls.push(['analysis', options])
            return { done: new Promise((resolve, reject) => options.signal.addEventListener('abort', () => reject(options.signal.reason))) }
        },
        quit: async () => { calls.push(['quit']) },
    }
    return handle
}

test('a new search gives up the running one; levels, full strength and the options as the page wants them', async () => {
    const handle = fakeHandle()
    const engine = new PageEngine({ workerUrl: 'w.js', wasmUrl: 'k.wasm', start: async (options) => {
        assert.equal(options.workerUrl, 'w.js')
        assert.ok(options.timeout > 0)
        return handle
    } })
    await engine.start()
    assert.deepEqual(engine.levels, { min: 1000, max: 2000 })
    assert.deepEqual(handle.calls[0], ['setOptions', { UCI_ShowWDL: true }])
    const analysing = engine.analyse({ fen: 'startpos-fen w', moves: [], onInfo: () => {} })
    await new Promise((resolve) => setTimeout(resolve, 0))
    const playing = engine.move({ fen: 'x w - - 0 1', moves: [], elo: 1200, limit: { movetime: 100 } })
    assert.deepEqual(await analysing, { bestmove: null, score: null, cancelled: true })
    await new Promise((resolve) => setTimeout(resolve, 0))
    const move = handle.calls.find(([kind]) => kind === 'bestMove')[1]
    assert.equal(move.elo, 1200)
    assert.equal(move.movetime, 100)
    assert.ok(move.timeout > 100, 'a timed search has a limit of its own')
    handle.finish('g1f3')
    assert.deepEqual(await playing, { bestmove: 'g1f3', score: { cp: 20 }, wdl: { win: 400, draw: 500, loss: 100 }, cancelled: false })
    // Full strength: no elo; a depth search has a limit too; Chess960 told once.
    const review = engine.best({ fen: 'x w - - 0 1', moves: [], depth: 14, chess960: true })
    await new Promise((resolve) => setTimeout(resolve, 0))
    const full = handle.calls.filter(([kind]) => kind === 'bestMove').at(-1)[1]
    assert.equal(full.elo, undefined)
    assert.equal(full.depth, 14)
    assert.ok(full.timeout > 0)
    assert.equal(handle.calls.filter(([kind, values]) => kind === 'setOptions' && values.UCI_Chess960 === true).length, 1)
    engine.stop()
    assert.equal((await review).cancelled, true)
    const top = engine.move({ fen: 'x w - - 0 1', moves: [], elo: 2000, limit: { movetime: 50 } })
    await new Promise((resolve) => setTimeout(resolve, 0))
    assert.equal(handle.calls.filter(([kind]) => kind === 'bestMove').at(-1)[1].elo, undefined, 'the top level is full strength')
    engine.stop()
    await top
})

test('a report that comes in after the analysis was stopped is not shown', async () => {
    const handle = fakeHandle()
    const engine = new PageEngine({ workerUrl: 'w.js', wasmUrl: 'k.wasm', start: async () => handle })
    await engine.start()
    const seen = []
    const analysing = engine.analyse({ fen: 'x w - - 0 1', moves: [], onInfo: (info) => seen.push(info.depth) })
    await new Promise((resolve) => setTimeout(resolve, 0))
    const { onInfo } = handle.calls.find(([kind]) => kind === 'analysis')[1]
    onInfo({ depth: 7, multipv: 1, score: { cp: 28 }, pv: ['e2e4'] })
    engine.stop()
    // The engine's last lines before its bestmove, sent after the stop.
    onInfo({ depth: 8, multipv: 1, score: { cp: 25 }, pv: ['e2e4'] })
    assert.equal((await analysing).cancelled, true)
    assert.deepEqual(seen, [7])
})

test('a failure is reported once, and later searches are refused with it', async () => {
    const handle = fakeHandle()
    const failures = []
    const engine = new PageEngine({ workerUrl: 'w.js', wasmUrl: 'k.wasm', onFailure: (m) => failures.push(m), start: async () => handle })
    await engine.start()
    handle.crash(new Error('the worker crashed'))
    handle.crash(new Error('again'))
    assert.deepEqual(failures, ['the worker crashed'])
    await assert.rejects(engine.best({ fen: 'x w - - 0 1', moves: [], depth: 3 }), /the worker crashed/)
    const refused = new PageEngine({ workerUrl: 'w.js', wasmUrl: 'k.wasm', onFailure: (m) => failures.push(m), start: async () => { throw new Error('HTTP 404 for w.js') } })
    await assert.rejects(refused.start(), /HTTP 404 for w\.js/)
    assert.equal(failures.at(-1), 'HTTP 404 for w.js')
})

test('the package\'s report as the page reads it', () => {
    assert.deepEqual(pageInfo({ depth: 5, multipv: 2, score: { cp: 12, bound: 'lowerbound' }, pv: ['e2e4'], wdl: { win: 1, draw: 2, loss: 997 } }),
        { depth: 5, multipv: 2, score: { cp: 12 }, bound: 'lowerbound', wdl: { win: 1, draw: 2, loss: 997 }, pv: ['e2e4'] })
    assert.deepEqual(pageInfo({ depth: 1, multipv: 1, score: null, pv: [] }), { depth: 1, multipv: 1, score: null, bound: null, wdl: null, pv: [] })
})
