// How far the review's marks agree with a deep search: each game of the PGN files
// named (default: test/fixtures/oracle/*.pgn) reviewed by Kestrum (the package's
// Node entry) at each setting, and by Stockfish (Debian's, /usr/games/stockfish)
// at ORACLE_DEPTH as the judge. Prints, per setting, how many moves got the
// judge's mark (or one a step from it), how many of the judge's mistakes and
// blunders it found, the judge's blunders it called fine, and its own mistakes and
// blunders that the judge calls fine; the page offers only settings that pass
// review-oracle.test.js.
//
//   node scripts/review-oracle.mjs [--settings "depth 8,depth 12"] [--judge-depth 18] [file.pgn ...]
import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, ORACLE_DEPTH, reviewAgreement } from '../test/oracle.js'

const here = dirname(fileURLToPath(import.meta.url))
const args = process.argv.slice(2)
const at = args.indexOf('--settings')
const settings = (at >= 0 ? args.splice(at, 2)[1] : 'depth 6,depth 8,depth 10,depth 12,depth 14,depth 16').split(',')
const judgeAt = args.indexOf('--judge-depth')
const judgeDepth = judgeAt >= 0 ? +args.splice(judgeAt, 2)[1] : ORACLE_DEPTH
const folder = join(here, '..', 'test', 'fixtures', 'oracle')
const files = args.length ? args : readdirSync(folder).filter((f) => f.endsWith('.pgn')).map((f) => join(folder, f))
const pgns = files.map((file) => readFileSync(file, 'utf8'))
let judgeMarks = null
for (const setting of settings) {
    const started = Date.now()
    const result = await reviewAgreement(pgns, setting, { judgeMarks, judgeDepth })
    judgeMarks = result.judged
    console.log(`${describe(setting, result)}; ${((Date.now() - started) / 1000).toFixed(1)} s`)
}
process.exit(0)
