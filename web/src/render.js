// Drawing the page from its state: the board, the move list, the status, the
// players with their material and clocks, the result, the review and the buttons.
import { ARROWS } from './board-view.js'
import { formatClock } from './clock.js'
import { writePgn } from './pgn.js'
import { MARKS } from './review.js'
import { renderMoveTree } from './move-list.js'

const GLYPHS = { p: '\u265F', n: '\u265E', b: '\u265D', r: '\u265C', q: '\u265B' }
const VALUES = { p: 1, n: 3, b: 3, r: 5, q: 9 }

export function createRender(page) {
    const { $ } = page
    const self = {
        all() {
            const { game, node } = page.state
            const fen = node.fen
            const move = node.move
            page.board.show(fen, {
                lastMove: move ? { from: move.from, to: move.castle ? move.kingTo : move.to } : null,
                check: node.position.inCheck() ? kingSquare(fen, node.position.turn) : null,
                arrows: self.arrows(),
            })
            // Where no search has scored this position yet, the bar shows what is known of it.
            if (page.analysisPanel.fen !== fen || !page.analysisPanel.best) page.analysisPanel.showBar(node.eval)
            self.moves()
            self.status()
            self.players()
            self.review()
            self.result()
            self.graph()
            $('pgn').value = writePgn(game)
            $('fen-current').value = fen
            const atStart = !node.parent
            const atEnd = node.children.length === 0
            const { play } = page
            const playing = page.state.mode === 'play'
            $('step-first').disabled = $('step-back').disabled = atStart
            $('step-forward').disabled = $('step-last').disabled = atEnd
            $('takeback').disabled = !playing || !game.played || !play.canTakeBack()
            // Nothing to resign before the player's first move.
            $('resign').disabled = !playing || !play.live || !play.canTakeBack()
            $('hint').disabled = !playing || !page.state.engineReady || play.inputColor() === null
            // A review's marks belong to the main line it searched: the tree keeps still under it.
            const reviewing = page.review.reviewing
            $('variation-promote').disabled = node.onMainLine || reviewing
            $('variation-delete').disabled = atStart || play.live || reviewing
            $('variation-undo').hidden = !page.tree.deleted
            $('variation-undo').disabled = reviewing
            $('comment').value = node.comment
            $('game-tag').textContent = game.chess960 ? `Chess960${game.headers.Chess960Number ? ` no. ${game.headers.Chess960Number}` : ''}` : ''
            const refusal = page.analysisRun.refusal()
            $('analyse-toggle').disabled = Boolean(refusal) && !page.analysisRun.analysing
            $('review-start').disabled = Boolean(refusal) && !page.review.reviewing
            $('analysis-note').textContent = refusal && page.state.engineReady ? `No analysis now: ${refusal}.` : ''
            $('time-note').textContent = play.pendingControl() ? 'The new time control starts with the next game.' : ''
            page.save()
        },

        arrows() {
            const { node } = page.state
            const list = []
            const hint = page.state.hint
            if (hint && hint.node === node) list.push({ type: ARROWS.hint, from: hint.from, to: hint.to })
            if (page.state.mode === 'analyse') {
                const best = page.analysisPanel.fen === node.fen ? page.analysisPanel.best : null
                if (best && best.pv[0] && page.analysisRun.analysing) list.push({ type: ARROWS.engine, from: best.pv[0].slice(0, 2), to: best.pv[0].slice(2, 4) })
                const review = node.review
                if (review && review.best && !['best', 'good', 'book'].includes(review.mark)) {
                    list.push({ type: ARROWS.best, from: review.best.slice(0, 2), to: review.best.slice(2, 4) })
                }
            }
            return list
        },

        graph() {
            let node = page.state.node
            while (!node.onMainLine) node = node.parent
            page.graph.draw(page.state.game.mainLine(), node.ply)
        },

        moves() {
            const list = $('moves')
            list.innerHTML = renderMoveTree(page.state.game, page.state.node)
            // The list scrolls itself to the current move; the window stays where it is.
            const current = list.querySelector('[aria-current]')
            if (current) {
                const top = current.offsetTop
                const bottom = top + current.offsetHeight
                if (top < list.scrollTop) list.scrollTop = top - 4
                else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight + 4
            } else if (page.state.node === page.state.game.root) list.scrollTop = 0
        },

        status() {
            const { game, node } = page.state
            const { play } = page
            const outcome = game.outcome(node)
            let text
            if (outcome) text = `${outcome.reason} (${outcome.result})`
            else if (page.engine.failed) text = page.state.mode === 'analyse' ? 'Analysis board: the engine is not running' : 'The engine is not running'
            else if (!page.state.engineReady) text = 'Starting the engine…'
            else if (page.review.reviewing) text = 'Reviewing the game…'
            else if (page.state.mode === 'analyse' && !play.live) text = page.analysisRun.analysing ? 'Analysing…' : 'Analysis board: move both sides'
            else if (play.thinking) text = play.premove ? 'Kestrum is thinking… (your move waits for its reply)' : 'Kestrum is thinking…'
            else if (node !== game.end) text = 'Looking back: → or End returns to the game'
            else text = node.position.turn === play.userColor ? 'Your move' : 'Kestrum to move'
            $('status').textContent = text
            document.body.classList.toggle('game-over', Boolean(outcome))
        },

        players() {
            const { play } = page
            const user = play.userColor
            const level = page.level
            const engineName = level.full ? 'Kestrum (full strength)' : `Kestrum (${level.elo})`
            const headers = page.state.game.headers
            const names = page.state.game.played
                ? { [user]: 'You', [user === 'w' ? 'b' : 'w']: engineName }
                : { w: headers.White && headers.White !== '?' ? headers.White : 'White', b: headers.Black && headers.Black !== '?' ? headers.Black : 'Black' }
            const bottom = page.state.orientation
            const top = bottom === 'w' ? 'b' : 'w'
            for (const [id, color] of [['player-top', top], ['player-bottom', bottom]]) {
                const element = $(id)
                element.dataset.color = color
                element.querySelector('.player-name').textContent = names[color]
                element.querySelector('.material').innerHTML = materialHtml(page.state.node.position, color)
            }
            $('eval-bar').classList.toggle('flipped', bottom === 'b')
            self.clocks(play.clock.remaining())
        },

        clocks(times) {
            const { play } = page
            const clocked = play.clocked && page.state.game.played
            for (const id of ['player-top', 'player-bottom']) {
                const element = $(id).querySelector('.clock')
                const color = $(id).dataset.color
                element.hidden = !clocked
                if (!clocked || !color) continue
                element.textContent = formatClock(times[color])
                element.classList.toggle('running', play.clock.running === color)
            }
        },

        result() {
            const { game } = page.state
            const outcome = page.state.mode === 'play' && game.played ? game.outcome() : null
            $('result-panel').hidden = !outcome || page.state.resultClosed === game
            if (!outcome) return
            const mine = outcome.result === '1/2-1/2' ? 'Draw' : (outcome.result === '1-0') === (page.play.userColor === 'w') ? 'You won' : 'Kestrum won'
            $('result-title').textContent = `${mine} · ${outcome.result}`
            $('result-reason').textContent = outcome.reason
        },

        review() {
            const { game, node } = page.state
            const summary = game.review
            $('review-summary').hidden = !summary
            if (summary) {
                $('accuracy-white').textContent = summary.accuracy.w === null ? '–' : `${summary.accuracy.w.toFixed(0)}%`
                $('accuracy-black').textContent = summary.accuracy.b === null ? '–' : `${summary.accuracy.b.toFixed(0)}%`
                for (const [mark, element] of [['inaccuracy', 'count-inaccuracy'], ['mistake', 'count-mistake'], ['blunder', 'count-blunder']]) {
                    $(element).textContent = `${summary.counts.w[mark]} / ${summary.counts.b[mark]}`
                }
            }
            const review = node.review
            const text = $('review-move')
            if (review && node.move) {
                const label = MARKS[review.mark].label
                const better = review.bestSan && !['best', 'book'].includes(review.mark) ? ` Best was ${review.bestSan}.` : ''
                text.textContent = `${node.move.san}: ${label}.${better}`
                text.dataset.mark = review.mark
                text.hidden = false
            } else {
                text.hidden = true
            }
        },
    }
    return self
}

// The pieces `color` has taken more of than it lost, and its lead in points.
export function materialHtml(position, color) {
    const counts = position.material()
    const other = color === 'w' ? 'b' : 'w'
    let glyphs = ''
    let balance = 0
    for (const type of ['q', 'r', 'b', 'n', 'p']) {
        const ahead = counts[color][type] - counts[other][type]
        balance += ahead * VALUES[type]
        if (ahead > 0) glyphs += GLYPHS[type].repeat(ahead)
    }
    return `<span class="captured" aria-hidden="true">${glyphs}</span>` +
        (balance > 0 ? `<span class="balance" title="Material ahead">+${balance}</span>` : '')
}

export function kingSquare(fen, color) {
    const rows = fen.split(' ')[0].split('/')
    const king = color === 'w' ? 'K' : 'k'
    for (let r = 0; r < 8; r++) {
        let file = 0
        for (const char of rows[r]) {
            if (/\d/.test(char)) file += +char
            else {
                if (char === king) return 'abcdefgh'[file] + (8 - r)
                file++
            }
        }
    }
    return null
}
