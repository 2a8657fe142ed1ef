import { parseOptions, UsageError, USAGE } from './options.js'

export async function main(argv) {
    let options
    try {
        options = parseOptions(argv)
    } catch (error) {
        if (!(error instanceof UsageError)) throw error
        process.stderr.write(`kestrum analyse: ${error.message} (see kestrum analyse --help)\n`)
        return 2
    }
    if (options.help) {
        process.stdout.write(USAGE)
        return 0
    }
    try {
        if (options.mode === 'worker') return await (await import('./queue.js')).runWorker(options)
        if (options.mode === 'submit') return await (await import('./queue.js')).runSubmit(options)
        return await (await import('./local.js')).runLocal(options)
    } catch (error) {
        if (error.code === 'EPIPE') return 0 // the reader of the output has gone (| head): nothing is wrong
        process.stderr.write(`kestrum analyse: ${error.message}\n`)
        return 1
    }
}
