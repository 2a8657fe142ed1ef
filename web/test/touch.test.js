// The page on a phone, with real touch events (Chromium's touch emulation through
// the DevTools protocol, so that the browser makes up its own mouse events after a
// tap as a phone's does): a whole game at the lowest level, each move by two taps.
// The finger stays on the target square until the engine's reply is on the board,
// as it does on a phone when the engine answers within a tap's length: the mouse
// events that follow such a tap once took up the player's piece again, and the
// taps after it were lost.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { Chess } from 'chess.js'
import { ARTIFACTS, pageSession } from './browser.js'
import { seededRandom } from './driver.js'

const { open } = pageSession()

const plies = (page) => page.evaluate(() => document.querySelectorAll('#moves li.row button.move').length)

test('a whole game by taps at the lowest level, the finger lifted after the engine\'s reply: no tap is lost', async () => {
    const { context, page, driver, errors, warnings } = await open({ width: 360, height: 740, deviceScaleFactor: 2, hasTouch: true, isMobile: true })
    assert.equal(await driver.lowestLevel(), '800')
    await driver.selectTime('Think 0.5 s a move')
    await page.evaluate(() => window.scrollTo(0, 0))
    const cdp = await context.newCDPSession(page)
    const centres = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#board rect.square[data-square]')].map((rect) => {
        const box = rect.getBoundingClientRect()
        return [rect.dataset.square, { x: box.x + box.width / 2, y: box.y + box.height / 2 }]
    })))
    const touch = (type, square) => cdp.send('Input.dispatchTouchEvent', {
        type, touchPoints: type === 'touchEnd' ? [] : [{ x: centres[square].x, y: centres[square].y }],
    })
    // The browser's own mouse events reach the page after the touch's end.
    const settle = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))))
    // A piece taken up shows its targets; none may be left once a move is made.
    const selected = () => page.evaluate(() => document.querySelectorAll('#board .markers use.marker-dot, #board .markers use.marker-bevel').length)

    const chess = new Chess()
    const random = seededRandom(17)
    let taps = 0
    while (!chess.isGameOver() && chess.history().length < 300) {
        const legal = chess.moves({ verbose: true })
        const move = legal[Math.floor(random() * legal.length)]
        const before = chess.history().length
        await touch('touchStart', move.from)
        await touch('touchEnd', move.from)
        await settle()
        await touch('touchStart', move.to)
        if (move.promotion) {
            await touch('touchEnd', move.to)
            await driver.choosePromotion(move.promotion)
        }
        chess.move(move)
        taps++
        await page.waitForFunction((n) => document.querySelectorAll('#moves li.row button.move').length >= n, before + 1, { timeout: 5000 })
            .catch(() => {
                throw new Error(`tap ${taps} (${move.san}) was not played`)
            })
        if (!chess.isGameOver()) {
            // The finger is still down when the reply comes.
            const moves = await driver.waitForPly(before + 2)
            assert.doesNotThrow(() => chess.move(moves.at(-1)), `the engine's ${moves.at(-1)} is legal`)
        }
        if (!move.promotion) await touch('touchEnd', move.to)
        await settle()
        assert.equal(await selected(), 0, `after ${move.san} and the reply, no piece is taken up`)
        assert.equal(await plies(page), chess.history().length)
    }
    assert.deepEqual(await driver.moves(), chess.history())
    assert.ok(chess.isGameOver() || chess.history().length >= 300, 'the game was played to its end')
    await page.screenshot({ path: join(ARTIFACTS, 'touch-game-360.png') })
    assert.deepEqual([...errors, ...warnings], [])
    await context.close()
})
