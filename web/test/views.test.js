// Each view of the page at 1280×800 and 360×740, as a player sees it: the page
// fits a laptop's screen, the board is centred on a phone, the end of a game has
// its panel, a hint shows its arrow, captured material its balance. The
// screenshots go to web/test-artifacts/view-*.png for a person to look at.
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, pageSession } from './browser.js'
import { Chess } from 'chess.js'

describe('the views at a laptop\'s and a phone\'s size', () => {
    const { open } = pageSession()

    test('move sounds play, and stay muted once muted, after a reload too', async () => {
        // Counts the tones the page starts.
        const { context, page, driver } = await open({
            setUp: (context) => context.addInitScript(() => {
                window.tones = 0
                const start = OscillatorNode.prototype.start
                OscillatorNode.prototype.start = function (...args) {
                    window.tones++
                    return start.apply(this, args)
                }
            }),
        })
        assert.equal(await page.locator('#sound').textContent(), 'Sound on')
        await driver.move('e2', 'e4')
        await driver.waitForPly(2)
        assert.ok(await page.evaluate(() => window.tones) >= 2, 'a tone for each move')
        await driver.button('Sound on')
        assert.equal(await page.locator('#sound').textContent(), 'Sound off')
        await page.reload()
        await driver.ready()
        assert.equal(await page.locator('#sound').textContent(), 'Sound off')
        await driver.move('d2', 'd4')
        await driver.waitForPly(2)
        assert.equal(await page.evaluate(() => window.tones), 0)
        await context.close()
    })

    for (const [width, height] of [[1280, 800], [360, 740]]) {
        const size = `${width}x${height}`
        test(`at ${size}: play, hint, the end of a game, analysis`, async () => {
            const { page, errors, driver } = await open({ width, height })
            const shot = async (name) => {
                await page.evaluate(() => window.scrollTo(0, 0))
                await page.screenshot({ path: join(ARTIFACTS, `view-${name}-${size}.png`) })
            }
            const board = await page.locator('#board').boundingBox()
            if (width >= 1000) {
                assert.ok(await page.evaluate(() => document.documentElement.scrollHeight) <= height, 'the page fits the screen')
            } else {
                const left = board.x
                const right = width - board.x - board.width
                assert.ok(Math.abs(left - right) <= 2, `the board is centred: ${left} px left, ${right} px right`)
                // Coordinates a phone can read.
                const coordinate = await page.locator('#board .coordinates text').first().evaluate((text) => text.getBoundingClientRect().height)
                assert.ok(coordinate >= 9, `coordinates ${coordinate} px high`)
            }
            // Mid-game: a capture each, then a hint.
            await driver.loadFen('r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4')
            await page.locator('details.io summary').click()
            await page.evaluate(() => window.scrollTo(0, 0))
            await driver.move('d4', 'e5')
            await driver.waitForPly(2)
            assert.match(await page.locator('#player-bottom .material, #player-top .material').allTextContents().then((t) => t.join(' ')), /\u265F|\+\d/)
            await driver.button('Hint')
            await page.waitForFunction(() => document.querySelectorAll('#board g.arrow-hint').length === 1, null, { timeout: 10000 })
            await shot('play')
            // A mate: the end-of-game panel, with rematch and review.
            await driver.loadFen('6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1')
            await page.locator('details.io summary').click()
            await page.evaluate(() => window.scrollTo(0, 0))
            await driver.move('d1', 'd8')
            await page.locator('#result-panel').waitFor({ state: 'visible' })
            assert.equal(await page.locator('#result-title').textContent(), 'You won · 1-0')
            assert.equal(await page.locator('#result-reason').textContent(), 'Checkmate: White wins')
            const panel = await page.locator('#result-panel').boundingBox()
            assert.ok(panel.y + panel.height <= height, 'the result is in view with the board')
            await shot('game-over')
            // A rematch: the colours change over, and the engine opens as White.
            const a1 = await driver.squareCenter('a1')
            await driver.button('Rematch')
            assert.equal(await page.locator('#result-panel').isHidden(), true)
            const opening = (await driver.waitForPly(1))[0]
            assert.doesNotThrow(() => new Chess().move(opening))
            assert.ok((await driver.squareCenter('a1')).y < a1.y, 'Black at the bottom')
            // Analysis: three lines and the bar with its number, in a practice game.
            await page.getByLabel('White').check()
            await driver.practiceGame()
            await driver.move('e2', 'e4')
            await driver.waitForPly(2)
            await driver.tab('Analyse')
            await driver.button('Start engine')
            await page.waitForFunction(() => document.querySelectorAll('#lines li.line').length === 3 &&
                document.querySelectorAll('#board g.arrow-engine').length === 1, null, { timeout: 30000 })
            await page.waitForTimeout(1000)
            await driver.button('Stop engine')
            assert.match(await page.locator('#eval-bar .eval-number').textContent(), /^(\d+\.\d|M\d+)$/)
            // The engine gives win, draw and loss chances (UCI_ShowWDL): shown under the lines.
            const chances = (await page.locator('#wdl span').allTextContents()).map((t) => parseInt(t, 10))
            assert.equal(chances.length, 3)
            const sum = chances.reduce((a, b) => a + b, 0)
            assert.ok(sum >= 99 && sum <= 101, `chances ${chances.join(' ')} add up to 100%`)
            await page.evaluate(() => window.scrollTo(0, 0))
            await page.screenshot({ path: join(ARTIFACTS, `view-analysis-${size}.png`), fullPage: true })
            if (width < 1000) {
                // On a phone the three lines are in view with the board.
                await page.evaluate(() => window.scrollTo(0, 0))
                const third = await page.locator('#lines li.line').nth(2).boundingBox()
                assert.ok(third.y + third.height <= height, `the third line ends at ${third.y + third.height}, in view`)
            } else {
                assert.ok(await page.evaluate(() => document.documentElement.scrollHeight) <= height, 'the analysis view fits the screen')
            }
            assert.deepEqual(errors, [])
            await page.context().close()
        })
    }
})
