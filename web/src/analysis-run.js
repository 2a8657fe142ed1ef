// The engine's analysis of the position on the board, kept going as the player
// steps or moves, until stopped. A game against the engine that is still going on
// is not analysed, unless it is a practice game.
import { whiteScore } from './score.js'

export function createAnalysisRun(page) {
    let drawPending = false
    const self = {
        analysing: false,

        // Why the engine may not analyse now, or null.
        refusal() {
            if (!page.state.engineReady) return 'the engine is not running'
            const { game } = page.state
            if (page.play.live) return 'the game is still going on: analysis opens when it ends (or start a practice game)'
            return null
        },

        analyse() {
            const { game } = page.state
            if (self.refusal()) return
            const node = page.state.node
            const fen = node.fen
            page.analysisPanel.reset(fen)
            if (node.position.moves().length === 0) {
                page.engine.stop()
                // The position is over: its score is known without a search.
                const turn = fen.split(' ')[1]
                page.analysisPanel.showBar(node.position.isCheckmate() ? whiteScore({ mate: 0 }, turn) : { cp: 0 })
                return
            }
            page.engine.analyse({
                fen: game.startFen,
                moves: game.uciMoves(node),
                chess960: game.chess960,
                lines: +page.$('multipv').value,
                onInfo: (info) => {
                    const score = page.analysisPanel.update(fen, info, game.chess960)
                    if (score && info.multipv === 1 && page.state.game === game) {
                        node.eval = score
                        self.drawSoon()
                    }
                },
            }).catch(() => {})
        },

        drawSoon() {
            if (drawPending) return
            drawPending = true
            requestAnimationFrame(() => {
                drawPending = false
                page.render.graph()
                page.board.setArrows(page.render.arrows())
            })
        },

        set(on) {
            if (on && self.refusal()) {
                page.render.all()
                return
            }
            self.analysing = on
            const button = page.$('analyse-toggle')
            button.textContent = on ? 'Stop engine' : 'Start engine'
            button.setAttribute('aria-pressed', String(on))
            document.body.classList.toggle('analysing', on)
            if (on) self.analyse()
            else if (!page.play.thinking) page.engine.stop()
            page.render.all()
        },

        // The position on the board changed: the analysis follows it.
        follow() {
            if (self.analysing && page.state.mode === 'analyse') self.analyse()
        },
    }
    return self
}
