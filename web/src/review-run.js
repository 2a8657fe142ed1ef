// A review: every position of the main line searched with one of the settings
// offered (review.js), then each move marked by how much it lowered the mover's
// winning chances.
import { accuracy, classify, REVIEW_SETTINGS, whiteJudgement } from './review.js'
import { whiteScore } from './score.js'

export function createReviewRun(page) {
    const self = {
        reviewing: false,

        async review() {
            const { game } = page.state
            if (!page.state.engineReady || self.reviewing || page.analysisRun.refusal()) return
            if (page.analysisRun.analysing) page.analysisRun.set(false)
            const nodes = game.mainLine()
            const setting = REVIEW_SETTINGS.find((s) => s.value === page.$('review-limit').value) ?? REVIEW_SETTINGS[0]
            self.reviewing = true
            game.review = null
            for (const node of nodes) node.review = null
            const progress = page.$('review-progress')
            progress.hidden = false
            progress.max = nodes.length
            progress.value = 0
            page.$('review-start').textContent = 'Stop review'
            page.render.all()
            const found = []
            let finished = true
            try {
                for (let i = 0; i < nodes.length; i++) {
                    const node = nodes[i]
                    const turn = node.position.turn
                    let score = null
                    let best = null
                    if (node.position.moves().length === 0) {
                        score = node.position.isCheckmate() ? whiteScore({ mate: 0 }, turn) : { cp: 0 }
                    } else {
                        const result = await page.engine.best({
                            fen: game.startFen, moves: game.uciMoves(node), chess960: game.chess960, ...setting.search,
                        })
                        if (result.cancelled || !self.reviewing || page.state.game !== game) {
                            finished = false
                            break
                        }
                        best = result.bestmove
                        score = whiteJudgement(result.score, result.wdl, turn)
                    }
                    node.eval = score
                    found.push({ node, score, best })
                    progress.value = i + 1
                    page.$('review-progress-text').textContent = `${i + 1} / ${nodes.length} positions`
                    page.analysisRun.drawSoon()
                }
            } catch {
                finished = false // the page's failure handler tells the player
            }
            self.reviewing = false
            progress.hidden = true
            page.$('review-start').textContent = 'Review game'
            if (finished && page.state.game === game) {
                page.$('review-progress-text').textContent = ''
                for (let i = 1; i < found.length; i++) {
                    const before = found[i - 1]
                    const after = found[i]
                    const move = after.node.move
                    const mark = classify(before.score, after.score, move.color, move.uci === before.best)
                    const bestSan = before.best ? before.node.position.find(before.best)?.san ?? null : null
                    after.node.review = { ...mark, best: before.best, bestSan }
                }
                game.review = accuracy(found.map((f) => f.node))
            } else {
                // A review given up for another game says nothing on that one.
                page.$('review-progress-text').textContent = page.state.game === game ? 'Review stopped' : ''
            }
            page.render.all()
        },

        stop() {
            if (!self.reviewing) return
            self.reviewing = false
            page.engine.stop()
        },
    }
    return self
}
