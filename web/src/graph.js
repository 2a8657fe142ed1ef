// The evaluation graph of the game: White's share over the plies, drawn as SVG.
// Clicking it goes to that ply.
import { formatScore, whiteShare } from './score.js'

const WIDTH = 300
const HEIGHT = 80
const SVG = 'http://www.w3.org/2000/svg'

export class EvalGraph {
    constructor(element, { onSelect }) {
        this.element = element
        this.onSelect = onSelect
        this.svg = document.createElementNS(SVG, 'svg')
        this.svg.setAttribute('viewBox', `0 0 ${WIDTH} ${HEIGHT}`)
        this.svg.setAttribute('preserveAspectRatio', 'none')
        this.svg.setAttribute('role', 'img')
        element.appendChild(this.svg)
        this.plies = 0
        element.addEventListener('click', (event) => {
            if (this.plies === 0) return
            const box = this.svg.getBoundingClientRect()
            const ply = Math.round(((event.clientX - box.left) / box.width) * this.plies)
            this.onSelect(Math.max(0, Math.min(this.plies, ply)))
        })
    }

    // evals[ply] is a score from White's side or null when not known.
    draw(evals, currentPly) {
        const plies = evals.length - 1
        this.plies = plies
        const span = Math.max(plies, 1)
        const x = (ply) => (ply / span) * WIDTH
        const y = (score) => (1 - whiteShare(score)) * HEIGHT
        const known = evals.map((score, ply) => (score ? [x(ply), y(score)] : null)).filter(Boolean)
        let area = ''
        let line = ''
        if (known.length > 0) {
            const points = known.map(([px, py]) => `${px.toFixed(1)},${py.toFixed(1)}`)
            line = `M${points.join(' L')}`
            area = `M${known[0][0].toFixed(1)},${HEIGHT} L${points.join(' L')} L${known[known.length - 1][0].toFixed(1)},${HEIGHT} Z`
        }
        const cursor = x(currentPly).toFixed(1)
        this.svg.innerHTML =
            `<rect class="graph-black" x="0" y="0" width="${WIDTH}" height="${HEIGHT}"/>` +
            (area ? `<path class="graph-white" d="${area}"/>` : '') +
            `<line class="graph-mid" x1="0" y1="${HEIGHT / 2}" x2="${WIDTH}" y2="${HEIGHT / 2}"/>` +
            (line ? `<path class="graph-line" d="${line}"/>` : '') +
            `<line class="graph-cursor" x1="${cursor}" y1="0" x2="${cursor}" y2="${HEIGHT}"/>`
        const count = known.length
        const current = evals[currentPly]
        this.svg.setAttribute('aria-label', count === 0
            ? 'Evaluation graph: no position evaluated yet'
            : `Evaluation graph of ${plies} plies, ${count} evaluated${current ? `; here ${formatScore(current)}` : ''}`)
        this.element.classList.toggle('empty', count === 0)
    }
}
