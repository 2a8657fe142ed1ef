// The analysis panel: the engine's lines (depth, score from White's side, moves in
// SAN that play on the board when clicked) and the evaluation bar.
import { Position } from './rules.js'
import { formatScore, whiteScore, whiteShare } from './score.js'

const MAX_SAN_MOVES = 12

export class AnalysisPanel {
    // onPlayLine(uciMoves) plays the moves of a line up to the clicked one.
    constructor({ list, bar, wdl = null, onPlayLine }) {
        this.list = list
        this.bar = bar
        this.wdlElement = wdl
        this.onPlayLine = onPlayLine
        this.fen = null
        this.lines = []
        list.addEventListener('click', (event) => {
            const button = event.target.closest('button[data-line]')
            if (!button) return
            const line = this.lines[+button.dataset.line]
            if (line) this.onPlayLine(line.pv.slice(0, +button.dataset.index + 1), this.fen)
        })
    }

    // A new position: the old lines go.
    reset(fen) {
        this.fen = fen
        this.lines = []
        this.render()
    }

    // An info line of a search of `fen`; returns the line's score from White's side.
    update(fen, info, chess960 = false) {
        if (fen !== this.fen) return null
        if (info.bound) return null // a bound only says the true score lies beyond it
        const turn = fen.split(' ')[1]
        const score = whiteScore(info.score, turn)
        const san = toSan(fen, info.pv, chess960)
        // The chances from White's side: win for White, draw, win for Black.
        const wdl = info.wdl && (turn === 'w' ? info.wdl : { win: info.wdl.loss, draw: info.wdl.draw, loss: info.wdl.win })
        this.lines[info.multipv - 1] = { depth: info.depth, score, wdl, pv: info.pv.slice(0, san.length), san }
        this.render()
        return score
    }

    get best() {
        return this.lines[0] ?? null
    }

    render() {
        const rows = this.lines.map((line, index) => {
            if (!line) return ''
            const moves = line.san.slice(0, MAX_SAN_MOVES).map((san, i) =>
                `<button type="button" class="pv-move" data-line="${index}" data-index="${i}">${numbered(this.fen, i)}${san}</button>`).join('')
            return `<li class="line" data-multipv="${index + 1}">` +
                `<span class="line-score">${formatScore(line.score)}</span>` +
                `<span class="line-depth">d${line.depth}</span>` +
                `<span class="line-moves">${moves}</span></li>`
        })
        this.list.innerHTML = rows.join('')
        this.showBar(this.best?.score ?? null, this.best?.wdl ?? null)
    }

    // `wdl` (per mille, White's side) where the engine gives it.
    showBar(score, wdl = null) {
        const share = whiteShare(score)
        this.bar.style.setProperty('--white-share', `${(share * 100).toFixed(1)}%`)
        const label = this.bar.querySelector('.eval-number')
        if (label) {
            // One decimal: the bar is narrow.
            label.textContent = score ? ('cp' in score ? (Math.abs(score.cp) / 100).toFixed(1) : formatScore(score).replace(/^#-?/, 'M')) : ''
            label.classList.toggle('black-ahead', share < 0.5)
        }
        this.bar.setAttribute('aria-valuenow', String(Math.round(share * 100)))
        this.bar.setAttribute('aria-valuetext', score ? `Evaluation ${formatScore(score)}` : 'No evaluation')
        if (this.wdlElement) {
            this.wdlElement.hidden = !wdl
            if (wdl) {
                const percent = (n) => `${Math.round(n / 10)}%`
                this.wdlElement.innerHTML = `<span class="wdl-white" style="flex:${wdl.win}">${percent(wdl.win)}</span>` +
                    `<span class="wdl-draw" style="flex:${wdl.draw}">${percent(wdl.draw)}</span>` +
                    `<span class="wdl-black" style="flex:${wdl.loss}">${percent(wdl.loss)}</span>`
                this.wdlElement.title = `White wins ${percent(wdl.win)}, draw ${percent(wdl.draw)}, Black wins ${percent(wdl.loss)}`
            }
        }
    }
}

// The moves of a line in SAN; stops at the first that is not legal.
export function toSan(fen, uciMoves, chess960 = false) {
    let position = new Position(fen, { chess960 })
    const san = []
    for (const uci of uciMoves.slice(0, 16)) {
        const move = position.find(uci)
        if (!move) break
        san.push(move.san)
        position = position.after(move)
    }
    return san
}

// "12." before White's moves, "12..." before a line that starts with Black's.
function numbered(fen, index) {
    const [, turn, , , , number] = fen.split(' ')
    const ply = index + (turn === 'b' ? 1 : 0)
    const moveNumber = +number + Math.floor(ply / 2)
    if (ply % 2 === 0) return `${moveNumber}.\u2009`
    return index === 0 ? `${moveNumber}\u2026\u2009` : ''
}
