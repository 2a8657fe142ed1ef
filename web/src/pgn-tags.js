// The command tags that boards put in PGN comments: "[%eval 0.35]" (pawns from
// White's side, "#3" / "#-3" for a mate in so many moves, an optional ",depth"
// after it) and "[%clk 1:02:03.4]" (the clock after the move). The page reads
// them to draw a reviewed game's graph; the analysis command writes them.

const TAG = /\[%(\w+)\s+([^\]]*)\]/g

// {eval: {cp}|{mate}|null, clk: seconds|null, text}: `text` is the comment
// without its tags, other tags ([%csl ...] and so on) kept as they were.
export function parseCommentTags(comment) {
    let score = null
    let clk = null
    const text = String(comment ?? '').replace(TAG, (whole, name, value) => {
        if (name === 'eval') {
            const read = readEval(value.trim())
            if (!read) return whole
            score ??= read
            return ''
        }
        if (name === 'clk') {
            const read = readClock(value.trim())
            if (read === null) return whole
            clk ??= read
            return ''
        }
        return whole
    })
    return { eval: score, clk, text: text.replace(/\s+/g, ' ').trim() }
}

function readEval(value) {
    const match = /^(?:#([+-]?\d+)|([+-]?(?:\d+\.?\d*|\.\d+)))(?:,\d+)?$/.exec(value)
    if (!match) return null
    if (match[1] !== undefined) return { mate: Number(match[1]) || 0 }
    return { cp: Math.round(Number(match[2]) * 100) || 0 }
}

function readClock(value) {
    const match = /^(?:(\d+):)?(\d{1,2}):(\d{1,2}(?:\.\d+)?)$/.exec(value)
    if (!match) return null
    const [, hours = '0', minutes, seconds] = match
    return Number(hours) * 3600 + Number(minutes) * 60 + Number(seconds)
}

// The "[%eval ...]" tag of a score from White's side ({cp} or {mate}).
export function evalTag(score) {
    if ('mate' in score) return `[%eval #${score.mate}]`
    return `[%eval ${(score.cp / 100).toFixed(2)}]`
}
