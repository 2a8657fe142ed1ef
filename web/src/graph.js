// The evaluation graph of the main line: White's share over the plies, with a
// score axis, move numbers, the review's marks as dots, and the current move.
// Drawn as SVG in the element's own pixels, so that its text keeps its size.
// Clicking it goes to that ply.
import { formatScore, whiteShare } from './score.js'
import { MARKS } from './review.js'

const SVG = 'http://www.w3.org/2000/svg'
const LEFT = 26 // room for the score axis
const BOTTOM = 14 // room for the move numbers
const TOP = 4

export class EvalGraph {
    constructor(element, { onSelect }) {
        this.element = element
        this.onSelect = onSelect
        this.svg = document.createElementNS(SVG, 'svg')
        this.svg.setAttribute('role', 'img')
        element.appendChild(this.svg)
        this.nodes = []
        this.current = 0
        element.addEventListener('click', (event) => {
            const plies = this.nodes.length - 1
            if (plies <= 0) return
            const box = this.svg.getBoundingClientRect()
            const width = box.width - LEFT - 6
            const ply = Math.round(((event.clientX - box.left - LEFT) / width) * plies)
            this.onSelect(Math.max(0, Math.min(plies, ply)))
        })
        if (typeof ResizeObserver !== 'undefined') {
            new ResizeObserver(() => this.draw(this.nodes, this.current)).observe(element)
        }
    }

    // `nodes`: the main line's nodes (root first), each with its eval and review.
    draw(nodes, currentPly) {
        this.nodes = nodes
        this.current = currentPly
        const width = Math.max(120, this.element.clientWidth || 300)
        const height = Math.max(60, this.element.clientHeight || 100)
        this.svg.setAttribute('viewBox', `0 0 ${width} ${height}`)
        this.svg.setAttribute('width', width)
        this.svg.setAttribute('height', height)
        const plies = nodes.length - 1
        const span = Math.max(plies, 1)
        const plotWidth = width - LEFT - 6
        const plotHeight = height - TOP - BOTTOM
        const x = (ply) => LEFT + (ply / span) * plotWidth
        const y = (score) => TOP + (1 - whiteShare(score)) * plotHeight
        const known = nodes.map((node, ply) => (node.eval ? [x(ply), y(node.eval), ply] : null)).filter(Boolean)
        const parts = [`<rect class="graph-black" x="${LEFT}" y="${TOP}" width="${plotWidth}" height="${plotHeight}"/>`]
        if (known.length > 0) {
            const points = known.map(([px, py]) => `${px.toFixed(1)},${py.toFixed(1)}`)
            const floor = TOP + plotHeight
            parts.push(`<path class="graph-white" d="M${known[0][0].toFixed(1)},${floor} L${points.join(' L')} L${known.at(-1)[0].toFixed(1)},${floor} Z"/>`)
            parts.push(`<path class="graph-line" d="M${points.join(' L')}"/>`)
        }
        // The score axis: even, and three pawns either way.
        for (const cp of [300, 0, -300]) {
            const py = y({ cp })
            parts.push(`<line class="${cp === 0 ? 'graph-mid' : 'graph-grid'}" x1="${LEFT}" y1="${py}" x2="${LEFT + plotWidth}" y2="${py}"/>`)
            parts.push(`<text class="graph-label" x="${LEFT - 3}" y="${py + 3}" text-anchor="end">${cp === 0 ? '0' : cp > 0 ? '+3' : '\u22123'}</text>`)
        }
        // Move numbers, at a spacing that leaves room for them.
        const moves = Math.ceil(plies / 2)
        const step = [1, 2, 5, 10, 20, 50, 100].find((s) => (plotWidth / Math.max(moves, 1)) * s >= 24) ?? 100
        const firstNumber = nodes.length ? +nodes[0].fen.split(' ')[5] : 1
        const blackFirst = nodes.length && nodes[0].fen.split(' ')[1] === 'b'
        for (let move = step; move <= moves + (blackFirst ? 1 : 0); move += step) {
            const ply = (move - 1) * 2 + 1 - (blackFirst ? 1 : 0)
            if (ply > plies || ply < 0) continue
            const px = x(ply)
            parts.push(`<text class="graph-label" x="${px}" y="${height - 3}" text-anchor="middle">${firstNumber + move - 1}</text>`)
        }
        // The review's marks.
        nodes.forEach((node, ply) => {
            const mark = node.review?.mark
            if (!node.eval || !['inaccuracy', 'mistake', 'blunder'].includes(mark)) return
            parts.push(`<circle class="graph-mark" data-mark="${mark}" data-ply="${ply}" cx="${x(ply).toFixed(1)}" cy="${y(node.eval).toFixed(1)}" r="${mark === 'blunder' ? 4 : 3}"><title>${node.move.san}: ${MARKS[mark].label}</title></circle>`)
        })
        const cursor = x(Math.min(currentPly, span)).toFixed(1)
        parts.push(`<line class="graph-cursor" x1="${cursor}" y1="${TOP}" x2="${cursor}" y2="${TOP + plotHeight}"/>`)
        this.svg.innerHTML = parts.join('')
        const count = known.length
        const here = nodes[currentPly]?.eval
        this.svg.setAttribute('aria-label', count === 0
            ? 'Evaluation graph: no position evaluated yet'
            : `Evaluation graph of ${plies} plies, ${count} evaluated${here ? `; here ${formatScore(here)}` : ''}`)
        this.element.classList.toggle('empty', count === 0)
    }
}
