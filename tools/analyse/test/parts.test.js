// The parts: the engine's info lines, the command line, the progress clock.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { parseInfo } from '../lib/engine.js'
import { parseOptions } from '../lib/options.js'
import { clock } from '../lib/progress.js'

test('info lines give their score, bound, depth, nodes and line', () => {
    const cases = [
        ['info depth 10 seldepth 19 score cp -53 nodes 18837 nps 3767400 hashfull 7 time 5 pv b8c6 b1c3',
            { score: { cp: -53 }, bound: false, pv: ['b8c6', 'b1c3'], depth: 10, nodes: 18837 }],
        ['info depth 7 score mate -3 nodes 900 pv e1e2', { score: { mate: -3 }, bound: false, pv: ['e1e2'], depth: 7, nodes: 900 }],
        ['info depth 12 score cp 40 lowerbound nodes 5 pv e2e4', { score: { cp: 40 }, bound: true, pv: ['e2e4'], depth: 12, nodes: 5 }],
        ['info string score cp 99 pv a2a3', { score: null, bound: false, pv: [], depth: 0, nodes: 0 }],
    ]
    for (const [line, want] of cases) assert.deepEqual(parseInfo(line), want, line)
})

test('options: the limit, the engine and the queue settings', () => {
    const env = { REDIS_URL: 'redis://example:1' }
    const base = parseOptions(['games.pgn'], env)
    assert.deepEqual(base.limit, { nodes: 500000 })
    assert.equal(base.file, 'games.pgn')
    assert.equal(base.redis, 'redis://example:1')
    assert.deepEqual(parseOptions(['--depth', '12'], env).limit, { depth: 12 })
    assert.deepEqual(parseOptions(['--movetime', '250'], env).limit, { movetime: 250 })
    const worker = parseOptions(['worker', '--redis', 'redis://h:2', '--concurrency', '4', '--lock-duration', '9000'], env)
    assert.deepEqual([worker.mode, worker.redis, worker.concurrency, worker.lockDuration], ['worker', 'redis://h:2', 4, 9000])
    // The engine: --engine, else KESTRUM_ENGINE, else the one `kestrum analyse` names.
    const fromEngine = ['--default-engine', '/bin/kestrum', '--default-engine-arg', '--standard-uci']
    assert.deepEqual([parseOptions(fromEngine, {}).engine, parseOptions(fromEngine, {}).engineArgs], ['/bin/kestrum', ['--standard-uci']])
    assert.equal(parseOptions(fromEngine, { KESTRUM_ENGINE: '/x/uci' }).engine, '/x/uci')
    assert.deepEqual(parseOptions([...fromEngine, '--engine', '/y/uci'], {}).engineArgs, [])
    assert.equal(parseOptions(['--engine', '/y/uci', '--engine-arg', '-v'], {}).engineArgs[0], '-v')
})

test('the time left is shown as h:mm:ss', () => {
    assert.deepEqual([0, 59.6, 61, 3725, 36000].map(clock), ['0:00:00', '0:01:00', '0:01:01', '1:02:05', '10:00:00'])
})
