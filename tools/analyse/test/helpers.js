// Running the command as people do: a child process, its output and exit code.
import { spawn } from 'node:child_process'
import { fileURLToPath } from 'node:url'

export const CLI = fileURLToPath(new URL('../cli.js', import.meta.url))
export const COLLECTION = fileURLToPath(new URL('./fixtures/collection.pgn', import.meta.url))
export const ENGINE = process.env.KESTRUM_ENGINE ?? fileURLToPath(new URL('../../../build/kestrum-uci', import.meta.url))

// Starts `node cli.js ARGS`; `done` resolves with {code, signal, stdout, stderr}.
export function start(args, { input = null, env = {} } = {}) {
    const child = spawn(process.execPath, [CLI, ...args], {
        env: { ...process.env, KESTRUM_ENGINE: ENGINE, ...env },
        stdio: ['pipe', 'pipe', 'pipe'],
    })
    let stdout = ''
    let stderr = ''
    const listeners = []
    child.stdout.on('data', (d) => (stdout += d))
    child.stderr.on('data', (d) => {
        stderr += d
        for (const listener of [...listeners]) listener(stderr)
    })
    if (input !== null) child.stdin.end(input)
    else child.stdin.end()
    const done = new Promise((resolve) => child.on('close', (code, signal) => resolve({ code, signal, stdout, stderr })))
    // Resolves once standard error so far matches `pattern`, with the match.
    const waitFor = (pattern, ms = 120000) => new Promise((resolve, reject) => {
        const check = (text) => {
            const match = text.match(pattern)
            if (!match) return false
            listeners.splice(listeners.indexOf(check), 1)
            clearTimeout(timer)
            resolve(match)
            return true
        }
        const timer = setTimeout(() => {
            listeners.splice(listeners.indexOf(check), 1)
            reject(new Error(`no ${pattern} on standard error in ${ms} ms:\n${stderr}`))
        }, ms)
        listeners.push(check)
        check(stderr)
    })
    return { child, done, waitFor, get stderr() { return stderr } }
}

export function run(args, options) {
    return start(args, options).done
}
