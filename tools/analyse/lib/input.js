// A collection's games from a file or standard input, each as its own text.
import { readFileSync } from 'node:fs'
import { gameSpans } from '../../../web/src/pgn.js'

export function readInput(file) {
    if ((!file || file === '-') && process.stdin.isTTY) process.stderr.write('kestrum analyse: reading PGN from standard input (end it with Ctrl-D)\n')
    const text = readFileSync(!file || file === '-' ? 0 : file, 'utf8')
    return gameSpans(text).map(({ start, end }) => text.slice(start, end))
}
