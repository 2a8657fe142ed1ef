// What the engine answers after the player moved on, in the page's runs apart from
// the browser (play.js, review-run.js): a fake engine whose searches end only when
// the test says, so that the player's step always comes first, whatever the speed.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { Game } from '../src/game.js'
import { createPlay } from '../src/play.js'
import { createReviewRun } from '../src/review-run.js'

// One search at a time, as PageEngine: a new one or stop() ends the running one
// as cancelled; answer(bestmove) ends it with a result.
function fakeEngine() {
    const engine = {
        searches: 0,
        pending: null,
        best() {
            engine.stop()
            engine.searches++
            return new Promise((resolve) => {
                engine.pending = resolve
            })
        },
        answer(bestmove, score = { cp: 20 }) {
            const resolve = engine.pending
            engine.pending = null
            resolve({ bestmove, score, wdl: null, cancelled: false })
        },
        stop() {
            engine.pending?.({ bestmove: null, score: null, cancelled: true })
            engine.pending = null
        },
    }
    return engine
}

// The page's state and the parts the runs call; elements are plain objects.
function fakePage(game) {
    const elements = new Map()
    const page = {
        $: (id) => {
            if (!elements.has(id)) elements.set(id, { id, textContent: '', value: '', hidden: false, disabled: false, checked: false })
            return elements.get(id)
        },
        state: { mode: 'play', game, node: game.end, engineReady: true, hint: null },
        engine: fakeEngine(),
        render: { all() {}, clocks() {} },
        board: { showPremove() {} },
        sounds: { end() {} },
        level: { elo: null },
        analysisRun: { analysing: false, refusal: () => null, set() {}, drawSoon() {} },
    }
    return page
}

function playedGame(...sans) {
    const game = new Game()
    let node = game.root
    for (const san of sans) node = game.play(san, node)
    return game
}

test('a hint that comes after the player resigned, left the position or started another game is not shown', async () => {
    const cases = [
        ['resigned', (page, play) => play.resign()],
        ['stepped back', (page) => { page.state.node = page.state.node.parent }],
        ['another game', (page) => { page.state.game = playedGame(); page.state.node = page.state.game.root }],
        ['stayed', () => {}],
    ]
    for (const [what, step] of cases) {
        const game = playedGame('e4', 'e5')
        game.played = true
        const page = fakePage(game)
        const play = createPlay(page)
        play.userColor = 'w'
        const asked = play.hint()
        assert.equal(page.engine.searches, 1, what)
        step(page, play)
        page.engine.answer('g1f3')
        await asked
        if (what === 'stayed') assert.deepEqual(page.state.hint, { node: game.end, from: 'g1', to: 'f3' }, 'the hint on the position it was asked for')
        else assert.equal(page.state.hint, null, `no hint after the player ${what}`)
    }
})

test('a review given up for another game leaves nothing of itself on that game; stopped on its own game it says so', async () => {
    for (const leave of [true, false]) {
        const game = playedGame('e4', 'e5', 'Nf3')
        const page = fakePage(game)
        page.state.mode = 'analyse'
        page.$('review-limit').value = 'depth 14'
        const review = createReviewRun(page)
        page.review = review
        const running = review.review()
        assert.equal(review.reviewing, true)
        page.engine.answer('e2e4')
        await new Promise((resolve) => setImmediate(resolve))
        assert.equal(page.$('review-progress').value, 1)
        // As page.openBoard and page.newGame do: the review stops, another game is shown.
        review.stop()
        if (leave) page.state.game = playedGame('d4')
        await running
        assert.equal(review.reviewing, false)
        assert.equal(page.$('review-progress').hidden, true)
        assert.equal(page.$('review-progress-text').textContent, leave ? '' : 'Review stopped')
        assert.equal(game.review, null)
    }
})
