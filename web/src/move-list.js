// The move list of a game tree as HTML: the main line in numbered rows, each
// move's alternatives (variations, nested in brackets) and comments on a line of
// their own below it. Every move is a button naming its node.
import { MARKS } from './review.js'

const NAGS = { 1: '!', 2: '?', 3: '!!', 4: '??', 5: '!?', 6: '?!' }

export function renderMoveTree(game, current) {
    const rows = []
    let row = null
    const close = () => {
        if (row) rows.push(`<li class="row"><span class="move-number">${row.number}.</span>${row.cells.join('')}</li>`)
        row = null
    }
    const main = game.mainLine()
    if (game.root.comment) rows.push(`<li class="aside"><span class="comment">${escape(game.root.comment)}</span></li>`)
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
        if (variations.length || node.comment) {
            if (node.move.color === 'w') row.cells.push('<span class="move-gap">…</span>')
            close()
            const parts = []
            if (node.comment) parts.push(`<span class="comment">${escape(node.comment)}</span>`)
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
        if (node.comment) {
            parts.push(`<span class="comment">${escape(node.comment)}</span>`)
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
    return `<button type="button" class="move" data-node="${node.id}"${attrs}>${inline}<span class="san">${node.move.san}</span>${nag ? `<span class="nag">${nag}</span>` : ''}${glyph}</button>`
}

function escape(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c])
}
