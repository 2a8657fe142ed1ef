// Where the reviewed games go, in input order, a whole game at a time: a stop
// at any moment leaves the output ending with a whole game, which --resume
// counts to know where to go on.
import { closeSync, existsSync, ftruncateSync, openSync, readFileSync, writeSync } from 'node:fs'
import { gameSpans, listGames } from '../../../web/src/pgn.js'

// The text of one reviewed game in the output.
export function formatResult(result, json) {
    return json ? `${JSON.stringify(result.json)}\n` : `${result.pgn}\n`
}

// Opens the output: standard output, or FILE (emptied, or with `resume` kept as
// far as it holds whole games). Returns {write(text), close(), done}: `done` is
// how many games it already holds.
export function openOutput({ output, resume, json }, inputTexts) {
    if (!output) return { write: (text) => writeAll(1, text), close() {}, done: 0 }
    let done = 0
    if (resume && existsSync(output)) {
        const text = readFileSync(output, 'utf8')
        const kept = json ? wholeJsonLines(text) : wholeGames(text)
        checkSameGames(kept.headers, inputTexts, output)
        done = kept.headers.length
        const fd = openSync(output, 'r+')
        ftruncateSync(fd, Buffer.byteLength(text.slice(0, kept.end)))
        closeSync(fd)
    }
    const fd = openSync(output, done > 0 ? 'a' : 'w')
    return { write: (text) => writeAll(fd, text), close: () => closeSync(fd), done }
}

function writeAll(fd, text) {
    const buffer = Buffer.from(text)
    for (let at = 0; at < buffer.length;) at += writeSync(fd, buffer, at)
}

// The games of an output written before: those that end with their result.
function wholeGames(text) {
    const headers = []
    let end = 0
    for (const span of gameSpans(text)) {
        const game = text.slice(span.start, span.end)
        if (!/(1-0|0-1|1\/2-1\/2|\*)$/.test(game)) break
        headers.push(listGames(game)[0].headers)
        end = span.end + (text.slice(span.end).match(/^\n*/)[0].length)
    }
    return { headers, end }
}

function wholeJsonLines(text) {
    const headers = []
    let end = 0
    for (const line of text.split('\n').slice(0, -1)) {
        try {
            headers.push(JSON.parse(line).headers ?? {})
        } catch {
            break
        }
        end += line.length + 1
    }
    return { headers, end }
}

// A resumed output must start with the input's games: their players and rounds
// are compared, so that another collection's output is not continued.
function checkSameGames(written, inputTexts, output) {
    if (written.length > inputTexts.length) {
        throw new Error(`${output} has ${written.length} games, more than the input's ${inputTexts.length}: it is not this input's review`)
    }
    written.forEach((headers, i) => {
        const input = listGames(inputTexts[i])[0]?.headers ?? {}
        for (const key of ['Event', 'Round', 'White', 'Black', 'Date']) {
            if (input[key] !== undefined && headers[key] !== input[key]) {
                throw new Error(`${output}: game ${i + 1} is not the input's game ${i + 1} (its ${key} differs): it is not this input's review`)
            }
        }
    })
}
