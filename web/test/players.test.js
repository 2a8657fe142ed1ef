// The page as players play it, in Debian's chromium (headless): a reload keeps the
// game and the settings, a link opens a game, the arrow keys after a mouse move,
// what a screen reader hears, premoves, the Analyse tab during a game, the time
// control of the next game, and the smaller things: the previous game after an
// import of several, a FEN of five fields, moves after a repetition on the
// analysis board, an engine that is missing, [%clk] and [%eval], rematch, resign,
// the move list's height, and the light theme.
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { Chess } from 'chess.js'
import { ARTIFACTS, pageSession } from './browser.js'

describe('as players play', () => {
    const { open } = pageSession()

    // The engine's reply to the player's last move, once it is in the list.
    async function reply(driver, chess) {
        const moves = await driver.waitForPly(chess.history().length + 1)
        chess.move(moves.at(-1))
        return moves.at(-1)
    }

    test('a reload keeps the game, the level, the time control and the clocks; the address opens the game elsewhere', async () => {
        const { page, errors, driver, context } = await open()
        await page.locator('#level').fill('1200')
        await driver.selectTime('Clock 3 min + 2 s')
        await driver.button('New game')
        const chess = new Chess()
        await driver.move('e2', 'e4')
        chess.move('e4')
        await reply(driver, chess)
        await driver.move('g1', 'f3')
        chess.move('Nf3')
        await reply(driver, chess)
        const clocks = await page.locator('#player-bottom .clock').textContent()
        const engineClock = await page.locator('#player-top .clock').textContent()
        await page.reload()
        await driver.ready()
        assert.deepEqual(await driver.moves(), chess.history())
        assert.equal(await page.locator('#level').inputValue(), '1200')
        assert.equal(await page.locator('#time').inputValue(), 'clock:180000:2000')
        // The clocks go on from where they were, not from the start: the engine's
        // stands (the player is to move), the player's runs on from its time.
        assert.equal(await page.locator('#player-top .clock').textContent(), engineClock)
        const [m, s] = (await page.locator('#player-bottom .clock').textContent()).split(':').map(Number)
        const [m0, s0] = clocks.split(':').map(Number)
        assert.ok(m * 60 + s <= m0 * 60 + s0, `clock ${m}:${s} after ${clocks}`)
        assert.equal(await driver.status(), 'Your move')
        // The game goes on after the reload.
        await driver.move('f1', 'c4')
        chess.move('Bc4')
        await reply(driver, chess)
        // A link with the address opens the game in another browser, on an analysis board.
        const url = page.url()
        assert.match(url, /#moves=e2e4\./)
        const { context: other, page: elsewhere, driver: second } = await open({ url })
        assert.deepEqual(await second.moves(), chess.history())
        assert.equal(await elsewhere.locator('#tab-analyse').getAttribute('aria-selected'), 'true')
        await other.close()
        assert.deepEqual(errors, [])
        await context.close()
    })

    test('after a move with the mouse the arrow keys step through the game; the engine\'s reply is announced', async () => {
        const { page, errors, driver, context } = await open()
        const chess = new Chess()
        await driver.move('e2', 'e4')
        chess.move('e4')
        const answer = await reply(driver, chess)
        // A screen reader hears the reply itself, not only "Kestrum is thinking…".
        await page.waitForFunction((san) => document.getElementById('announce').textContent === `Kestrum played ${san}`, answer)
        assert.equal(await page.locator('#announce').getAttribute('aria-live'), 'assertive')
        await page.keyboard.press('ArrowLeft')
        const back = new Chess()
        back.move('e4')
        await driver.expectBoard(back)
        await page.keyboard.press('ArrowLeft')
        await driver.expectBoard(new Chess())
        await page.keyboard.press('ArrowRight')
        await page.keyboard.press('ArrowRight')
        await driver.expectBoard(chess)
        assert.deepEqual(errors, [])
        await context.close()
    })

    test('a premove made while the engine thinks is played on its reply', async () => {
        const { page, errors, driver, context } = await open()
        // Full strength, 3 s a move: time to make a move while it thinks.
        await page.locator('#level').focus()
        await page.keyboard.press('End')
        await driver.selectTime('Think 3 s a move')
        await driver.button('New game')
        const chess = new Chess()
        await driver.move('e2', 'e4')
        chess.move('e4')
        // While the engine thinks (3 s), the next move is made; it waits, marked.
        await driver.waitForStatus(/thinking/)
        await driver.click('g1')
        await driver.click('f3')
        await page.waitForFunction(() => document.querySelectorAll('#board .markers use.marker-premove').length === 2)
        assert.match(await driver.status(), /waits for its reply/)
        chess.move((await driver.waitForPly(2))[1])
        chess.move('Nf3')
        await driver.waitForPly(3)
        assert.deepEqual((await driver.moves()).slice(0, 3), chess.history())
        assert.equal(await page.locator('#board .markers use.marker-premove').count(), 0)
        await reply(driver, chess)
        assert.deepEqual(errors, [])
        await context.close()
    })

    test('the Analyse tab during a game: the clock runs on and the engine does not analyse it; a practice game it does; a new time control waits for the next game', async () => {
        const { page, errors, driver, context } = await open()
        await driver.selectTime('Clock 1 min')
        await driver.button('New game')
        const chess = new Chess()
        await driver.move('e2', 'e4')
        chess.move('e4')
        await reply(driver, chess)
        await driver.tab('Analyse')
        assert.equal(await page.locator('#analyse-toggle').isDisabled(), true)
        assert.equal(await page.locator('#review-start').isDisabled(), true)
        assert.match(await page.locator('#analysis-note').textContent(), /the game is still going on/)
        // The player's clock runs on while the tab is open.
        const before = await page.locator('#player-bottom .clock').textContent()
        await page.waitForFunction((shown) => document.querySelector('#player-bottom .clock').textContent !== shown, before, { timeout: 5000 })
        assert.equal(await page.locator('#player-bottom .clock').evaluate((e) => e.classList.contains('running')), true)
        // Another time control mid-game: the clocks stay, the choice is for the next game.
        await driver.tab('Play')
        const engineClock = await page.locator('#player-top .clock').textContent()
        await driver.selectTime('Clock 10 min + 5 s')
        assert.equal(await page.locator('#player-top .clock').textContent(), engineClock)
        assert.match(await page.locator('#time-note').textContent(), /next game/)
        await driver.button('New game')
        assert.equal(await page.locator('#player-top .clock').textContent(), '10:00')
        // A practice game has no clock, and the engine may analyse it as it goes on.
        await driver.practiceGame()
        assert.equal(await page.locator('#player-top .clock').isHidden(), true)
        await driver.move('d2', 'd4')
        await driver.waitForPly(2)
        await driver.tab('Analyse')
        await driver.button('Start engine')
        await page.waitForFunction(() => document.querySelectorAll('#lines li.line').length >= 1, null, { timeout: 30000 })
        await driver.button('Stop engine')
        assert.deepEqual(errors, [])
        await context.close()
    })

    test('smaller things: the previous game, five fields, a repetition, [%clk] and [%eval], resign and rematch, the list\'s height', async () => {
        const { page, errors, driver, context } = await open()
        // Resign waits for the player's first move.
        assert.equal(await page.locator('#resign').isDisabled(), true)
        const chess = new Chess()
        await driver.move('e2', 'e4')
        chess.move('e4')
        await reply(driver, chess)
        assert.equal(await page.locator('#resign').isDisabled(), false)
        const played = await driver.moves()
        // A file of two games: choosing the second, then back to the game before the import.
        const pgn = '[Event "One"]\n[White "A"]\n[Black "B"]\n\n1. d4 { [%clk 0:02:59] [%eval 0.31] a start } d5 { [%clk 0:02:58.5] } 2. c4 { [%eval -1.5] } *\n\n' +
            '[Event "Two"]\n[White "C"]\n[Black "D"]\n\n1. c4 c5 *\n'
        await page.locator('details.io summary').click()
        await page.locator('#pgn-input').fill(pgn)
        await driver.button('Open PGN')
        assert.deepEqual(await driver.moves(), ['d4', 'd5', 'c4'])
        // The tags are a clock and a score, not text.
        const list = await page.locator('#moves').textContent()
        assert.ok(!/%clk|%eval/.test(list), list)
        assert.equal(await page.locator('#moves .clock-tag').first().textContent(), '2:59')
        assert.match(await page.locator('#moves .comment').first().textContent(), /^a start$/)
        assert.match(await page.locator('#graph svg').getAttribute('aria-label'), /4 plies, 2 evaluated|3 plies, 2 evaluated/)
        await page.locator('#pgn-games').selectOption({ index: 1 })
        assert.deepEqual(await driver.moves(), ['c4', 'c5'])
        await driver.button('Back to the previous game')
        assert.deepEqual(await driver.moves(), played)
        // A FEN without its move number.
        await driver.loadFen('4k3/8/8/8/8/8/8/4K2R w K - 0')
        assert.equal(await driver.fenMessage(), '')
        // On the analysis board a threefold repetition ends nothing: the moves go on.
        await driver.tab('Analyse')
        await driver.loadFen('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1')
        for (const [from, to] of [['g1', 'f3'], ['g8', 'f6'], ['f3', 'g1'], ['f6', 'g8'], ['g1', 'f3'], ['g8', 'f6'], ['f3', 'g1'], ['f6', 'g8']]) {
            await driver.move(from, to)
        }
        assert.match(await driver.status(), /threefold repetition/)
        await driver.move('e2', 'e4')
        assert.equal((await driver.moves()).at(-1), 'e4')
        // The move list has room in Analyse at 1280×800.
        const height = await page.locator('#moves').evaluate((e) => parseFloat(getComputedStyle(e).maxHeight))
        assert.ok(height >= 240, `the list may grow to ${height} px`)
        assert.deepEqual(errors, [])
        await context.close()
    })

    test('with the engine missing, Start engine stays Start engine', async () => {
        const { context, page, driver } = await open({ ready: false, setUp: (context) => context.route('**/engine/kestrum.wasm', (route) => route.abort('failed')) })
        await page.locator('#engine-error').waitFor({ state: 'visible', timeout: 10000 })
        await driver.tab('Analyse')
        const toggle = page.locator('#analyse-toggle')
        await toggle.click({ force: true })
        assert.equal(await toggle.textContent(), 'Start engine')
        assert.equal(await toggle.getAttribute('aria-pressed'), 'false')
        await context.close()
    })

    test('the light theme: chosen by the button or by the system, kept through a reload', async () => {
        for (const [width, height] of [[1280, 800], [360, 740]]) {
            const { context, page, driver } = await open({ width, height, colorScheme: 'light' })
            const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor)
            // The system asks for light: the page is light without a choice.
            assert.equal(await background(), 'rgb(244, 241, 234)')
            await driver.move('e2', 'e4')
            await driver.waitForPly(2)
            await page.screenshot({ path: join(ARTIFACTS, `light-${width}x${height}.png`), fullPage: width < 1000 })
            // Auto, then dark by choice, kept through a reload.
            await page.locator('#theme').click()
            assert.equal(await page.locator('#theme').textContent(), 'Theme: dark')
            assert.equal(await background(), 'rgb(31, 34, 39)')
            await page.reload()
            await driver.ready()
            assert.equal(await background(), 'rgb(31, 34, 39)')
            await context.close()
        }
    })
})
