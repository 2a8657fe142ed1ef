// The command line of `kestrum analyse` and its queue commands.
import { availableParallelism } from 'node:os'
import { existsSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

export const USAGE = `Usage:
  kestrum analyse [OPTIONS] [FILE]          review every game of a PGN file (standard input without FILE or with -)
  kestrum analyse submit [OPTIONS] [FILE]   put the games on a Redis queue, wait for the workers, write the result
  kestrum analyse worker [OPTIONS]          take games from the queue and review them until stopped

Search, per position (one of):
  --nodes N          nodes (default 500000); the output is the same from run to run
  --depth N          plies
  --movetime MS      milliseconds
Review:
  --jobs N           games at a time, one engine thread each (default: the machine's cores)
  --hash MB          each engine's table (default 16)
  --line N           plies of the better line given where the move played was worse (default 10)
  --json             one JSON object a game, a line each, instead of annotated PGN
  -o, --output FILE  write there instead of standard output
  --resume           keep the games FILE already has and review the rest (needs --output)
  --quiet            no progress line on standard error
  --engine PATH      the standard-UCI engine (default: kestrum-uci beside this program or on PATH)
  --engine-arg ARG   an argument for it, repeated as needed
Queue (submit and worker):
  --redis URL        the Redis server (default: $REDIS_URL, else redis://127.0.0.1:6379)
  --queue NAME       the queue's name (default kestrum-analyse)
  --collection NAME  the collection's key (submit; default: the file's name)
  --concurrency N    games at a time in this worker (worker; default 1)
  --lock-duration MS a job's lock, renewed while its game is reviewed (worker; default 30000)
  --stalled-interval MS  how often a worker looks for jobs whose worker died (worker; default 15000)
  --attempts N       tries of a job before it fails (submit), times it may be taken back from a dead
                     worker (worker); default 3
`

const NUMBER = new Set(['--nodes', '--depth', '--movetime', '--jobs', '--hash', '--line', '--concurrency',
    '--lock-duration', '--stalled-interval', '--attempts'])
const TEXT = new Set(['--output', '-o', '--engine', '--redis', '--queue', '--collection', '--default-engine'])
const FLAG = new Set(['--json', '--resume', '--quiet'])

export class UsageError extends Error {}

export function parseOptions(argv, env = process.env) {
    const options = {
        mode: 'local', file: null, limit: null, jobs: availableParallelism(), hash: 16, line: 10, json: false,
        output: null, resume: false, quiet: false, engine: null, engineArgs: [],
        // From `kestrum analyse`: the engine beside it, unless --engine or KESTRUM_ENGINE names another.
        defaultEngine: null, defaultEngineArgs: [],
        redis: env.REDIS_URL || 'redis://127.0.0.1:6379', queue: 'kestrum-analyse', collection: null,
        concurrency: 1, lockDuration: 30000, stalledInterval: 15000, attempts: 3,
    }
    const args = [...argv]
    if (args[0] === 'submit' || args[0] === 'worker') options.mode = args.shift()
    const files = []
    for (let i = 0; i < args.length; i++) {
        const arg = args[i]
        if (arg === '--help' || arg === '-h') return { ...options, help: true }
        if (FLAG.has(arg)) {
            options[camel(arg)] = true
            continue
        }
        if (NUMBER.has(arg) || TEXT.has(arg) || arg === '--engine-arg' || arg === '--default-engine-arg') {
            const value = args[++i]
            if (value === undefined) throw new UsageError(`${arg} needs a value`)
            if (arg === '--engine-arg') options.engineArgs.push(value)
            else if (arg === '--default-engine-arg') options.defaultEngineArgs.push(value)
            else if (TEXT.has(arg)) options[arg === '-o' ? 'output' : camel(arg)] = value
            else {
                if (!/^\d+$/.test(value) || Number(value) < 1) throw new UsageError(`${arg} takes a whole number of at least 1, not "${value}"`)
                const number = Number(value)
                if (['--nodes', '--depth', '--movetime'].includes(arg)) {
                    if (options.limit) throw new UsageError('give one of --nodes, --depth and --movetime')
                    options.limit = { [arg.slice(2)]: number }
                } else options[camel(arg)] = number
            }
            continue
        }
        if (arg.startsWith('-') && arg !== '-') throw new UsageError(`unknown option ${arg}`)
        files.push(arg)
    }
    if (files.length > 1) throw new UsageError(`one input file at a time, not ${files.join(', ')}`)
    options.file = files[0] ?? null
    options.limit ??= { nodes: 500000 }
    if (options.resume && !options.output) throw new UsageError('--resume needs --output FILE: the games already written are read from it')
    if (options.mode === 'worker' && options.file) throw new UsageError('a worker reads no file: its games come from the queue')
    if (!options.engine && !env.KESTRUM_ENGINE && options.defaultEngine) {
        options.engine = options.defaultEngine
        options.engineArgs = options.defaultEngineArgs
    }
    if (!options.engine) {
        const found = defaultEngine(env)
        options.engine = found.command
        if (!options.engineArgs.length) options.engineArgs = found.args
    }
    return options
}

function camel(flag) {
    return flag.replace(/^-+/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase())
}

// KESTRUM_ENGINE, else the build's kestrum-uci when run from a source tree, else
// kestrum-uci on PATH.
function defaultEngine(env) {
    if (env.KESTRUM_ENGINE) return { command: env.KESTRUM_ENGINE, args: [] }
    const built = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'build', 'kestrum-uci')
    if (existsSync(built)) return { command: built, args: [] }
    return { command: 'kestrum-uci', args: [] }
}
