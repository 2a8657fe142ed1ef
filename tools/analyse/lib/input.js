// A collection's games from a file or standard input, each as its own text.
import { readFileSync } from 'node:fs'
import { gameSpans } from '../../../web/src/pgn.js'

export function readInput(file) {
    const text = readFileSync(!file || file === '-' ? 0 : file, 'utf8')
    return gameSpans(text).map(({ start, end }) => text.slice(start, end))
}
