// The move list of a game tree as HTML: the main line in numbered rows, each
// move's alternatives (variations, nested in brackets) and comments on a line of
// their own below it. Every move is a button naming its node.
import { MARKS } from './review.js'
import { parseCommentTags } from './pgn-tags.js'

const NAGS = { 1: '!', 2: '?', 3: '!!', 4: '??', 5: '!?', 6: '?!' }

export function renderMoveTree(game, current) {
    const rows = []
    let row = null
    const close = () => {
        if (row) rows.push(`<li class="row"><span class="move-number">${row.number}.</span>${row.cells.join('')}</li>`)
        row = null
    }
    const main = game.mainLine()
    if (commentText(game.root)) rows.push(`<li class="aside"><span class="comment">${escape(commentText(game.root))}</span></li>`)
    for (let i = 1; i < main.length; i++) {
        const node = main[i]
        const parent = main[i - 1]
        const number = +parent.fen.split(' ')[5]
        if (!row || node.move.color === 'w') {
            close()
            row = { number, cells: [] }
            if (node.move.color === 'b') row.cells.push('<span class="move-gap">…</span>')
        }
        row.cells.push(moveButton(node, current, false))
        const variations = parent.children.slice(1)
        if (variations.length || commentText(node)) {
            if (node.move.color === 'w') row.cells.push('<span class="move-gap">…</span>')
            close()
            const parts = []
            if (commentText(node)) parts.push(`<span class="comment">${escape(commentText(node))}</span>`)
            for (const variation of variations) parts.push(`<div class="variation">${inlineLine(variation, current)}</div>`)
            rows.push(`<li class="aside">${parts.join('')}</li>`)
        }
    }
    close()
    const outcome = game.outcome()
    if (outcome && main.length > 1) rows.push(`<li class="result">${outcome.result} · ${escape(outcome.reason)}</li>`)
    return rows.join('')
}

// A variation from `first` on, as text: moves with their numbers, its own
// variations in brackets.
function inlineLine(first, current) {
    const parts = []
    let node = first
    let needNumber = true
    while (node) {
        parts.push(moveButton(node, current, needNumber))
        needNumber = false
        if (commentText(node)) {
            parts.push(`<span class="comment">${escape(commentText(node))}</span>`)
            needNumber = true
        }
        if (node !== first) {
            for (const other of node.parent.children.slice(1)) {
                parts.push(`<span class="nested">(${inlineLine(other, current)})</span>`)
                needNumber = true
            }
        }
        node = node.children[0]
    }
    return parts.join(' ')
}

function moveButton(node, current, withNumber) {
    const [, turn, , , , number] = node.parent.fen.split(' ')
    const prefix = withNumber || turn === 'w' ? (turn === 'w' ? `${number}.` : `${number}…`) : ''
    const inline = node.onMainLine ? '' : prefix ? `<span class="num">${prefix} </span>` : ''
    const nag = node.nags.map((n) => NAGS[n] ?? '').join('')
    const mark = node.review ? MARKS[node.review.mark] : null
    const glyph = mark && mark.glyph ? `<span class="mark" data-mark="${node.review.mark}" title="${mark.label}">${mark.glyph}</span>` : ''
    const attrs = node === current ? ' aria-current="true"' : ''
    const clock = node.clock !== undefined && node.clock !== null ? `<span class="clock-tag" title="Clock after the move">${formatSeconds(node.clock)}</span>` : ''
    return `<button type="button" class="move" data-node="${node.id}"${attrs}>${inline}<span class="san">${node.move.san}</span>${nag ? `<span class="nag">${nag}</span>` : ''}${glyph}${clock}</button>`
}

// A comment as read: its [%eval] and [%clk] tags are shown as the graph's score
// and the move's clock instead.
function commentText(node) {
    return node.comment ? parseCommentTags(node.comment).text : ''
}

export function formatSeconds(total) {
    const whole = Math.floor(total)
    const hours = Math.floor(whole / 3600)
    const minutes = Math.floor((whole % 3600) / 60)
    const seconds = String(whole % 60).padStart(2, '0')
    return hours ? `${hours}:${String(minutes).padStart(2, '0')}:${seconds}` : `${minutes}:${seconds}`
}

function escape(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c])
}
