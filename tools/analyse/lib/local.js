// `kestrum analyse`: the games of a collection reviewed on this machine, as many
// at a time as --jobs says, one engine each, written in input order.
import { Engine } from './engine.js'
import { reviewGame } from './review.js'
import { formatResult, openOutput } from './output.js'
import { readInput } from './input.js'
import { Progress } from './progress.js'

export async function runLocal(options) {
    const texts = readInput(options.file)
    const output = openOutput(options, texts)
    const progress = new Progress({ total: texts.length, done: output.done, quiet: options.quiet })
    const engines = []
    let stopping = false
    const stop = () => {
        if (stopping) return
        stopping = true
        for (const engine of engines) engine.kill()
    }
    process.once('SIGINT', stop)
    process.once('SIGTERM', stop)

    const ready = new Map() // game index -> its text, waiting for the games before it
    let next = output.done // the next game to take
    let written = output.done
    let unreadable = 0
    const flush = () => {
        while (ready.has(written)) {
            output.write(ready.get(written))
            ready.delete(written)
            written++
        }
    }
    const slot = async () => {
        const engine = new Engine({ command: options.engine, args: options.engineArgs, hash: options.hash })
        engines.push(engine)
        if (stopping) return
        await engine.start()
        while (!stopping && next < texts.length) {
            const index = next++
            const result = await reviewGame(engine, texts[index], index + 1, options)
            if (result.warning) {
                unreadable++
                progress.note(`game ${index + 1}: ${result.warning}`)
            }
            ready.set(index, formatResult(result, options.json))
            flush()
            progress.game(result)
        }
        await engine.stop()
    }
    // A slot that fails (an engine that cannot start, an output that is gone) stops the others.
    let failure = null
    const guarded = () => slot().catch((error) => {
        if (!stopping) failure ??= error
        stop()
    })
    const slots = Math.max(1, Math.min(options.jobs, texts.length - output.done))
    await Promise.all(Array.from({ length: slots }, guarded))
    output.close()
    if (failure) throw failure
    if (stopping) {
        progress.finish(`analyse: stopped; ${written} of ${texts.length} games written${options.output ? '; run again with --resume to go on' : ''}`)
        return 130
    }
    progress.finish(`analyse: ${texts.length} games, ${progress.positions} positions searched${unreadable ? `, ${unreadable} with a problem (above)` : ''}`)
    return 0
}
