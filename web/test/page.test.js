// The page in Debian's chromium (headless), served with and without cross-origin
// isolation: a game by clicks, promotion, takeback, PGN, FEN, the endings,
// analysis, the phone's width, a failing engine and a reload offline.
// Screenshots of the views go to web/test-artifacts/.
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { Chess } from 'chess.js'
import { ARTIFACTS, pageSession } from './browser.js'
import { seededRandom } from './driver.js'

const here = dirname(fileURLToPath(import.meta.url))
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'

for (const isolated of [true, false]) {
    const name = isolated ? 'isolated' : 'plain'
    describe(`served ${isolated ? 'with' : 'without'} cross-origin isolation headers`, () => {
        const { open } = pageSession({ isolated })

        test('loads with no console error, from this machine only, with the engine ready; targets, last move, flip', async () => {
            const { page, errors, driver } = await open()
            assert.equal(await page.evaluate(() => self.crossOriginIsolated), isolated)
            assert.equal(await driver.status(), 'Your move')
            assert.deepEqual(await driver.moves(), [])
            // A piece taken up shows its legal targets; a second click puts it back.
            const targets = () => page.evaluate(() => [...document.querySelectorAll('#board .markers g')]
                .filter((g) => g.querySelector('use.marker-dot, use.marker-bevel')).map((g) => g.dataset.square).sort())
            await driver.click('g1')
            assert.deepEqual(await targets(), ['f3', 'h3'])
            await driver.click('g1')
            assert.deepEqual(await targets(), [])
            // The last move is marked, from and to.
            await driver.move('g1', 'f3')
            await driver.waitForPly(2)
            const lastMove = await page.evaluate(() => [...document.querySelectorAll('#board .markers g')]
                .filter((g) => g.querySelector('use.marker-last-move')).map((g) => g.dataset.square))
            assert.equal(lastMove.length, 2)
            // Flip: Black at the bottom.
            const a1 = await driver.squareCenter('a1')
            await driver.button('Flip')
            await page.waitForTimeout(500)
            assert.ok((await driver.squareCenter('a1')).y < a1.y, 'a1 moved to the top')
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('a game at the lowest level, by clicks: 20 moves or to its end, every engine move legal', async () => {
            const { page, errors, driver } = await open()
            assert.equal(await driver.lowestLevel(), '800')
            await driver.selectTime('Think 0.5 s a move')
            const chess = new Chess()
            const random = seededRandom(isolated ? 7 : 11)
            let userMoves = 0
            while (userMoves < 20 && !chess.isGameOver()) {
                const legal = chess.moves({ verbose: true })
                const move = legal[Math.floor(random() * legal.length)]
                await driver.move(move.from, move.to, move.promotion ?? null)
                chess.move(move)
                userMoves++
                const shown = await driver.waitForPly(chess.history().length)
                assert.equal(shown[chess.history().length - 1], move.san)
                if (chess.isGameOver()) break
                const reply = (await driver.waitForPly(chess.history().length + 1)).at(-1)
                // chess.js throws on a move that is not legal in the position.
                assert.doesNotThrow(() => chess.move(reply), `engine move ${reply} legal after ${chess.history().join(' ')}`)
                await driver.expectBoard(chess)
            }
            assert.ok(userMoves >= 20 || chess.isGameOver(), `${userMoves} moves played`)
            assert.deepEqual(await driver.moves(), chess.history())
            if (isolated) await page.screenshot({ path: join(ARTIFACTS, 'play-desktop.png') })
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('a promotion by drag, choosing a knight; a mate ends the game with its reason', async () => {
            const { page, errors, driver } = await open()
            // The pawn becomes a knight, not the queen the board offers first; the engine answers.
            await driver.loadFen('4k3/P7/8/8/8/8/7P/4K3 w - - 0 1')
            await driver.move('a7', 'a8', 'n', { drag: true })
            const chess = new Chess('4k3/P7/8/8/8/8/7P/4K3 w - - 0 1')
            chess.move({ from: 'a7', to: 'a8', promotion: 'n' })
            assert.equal((await driver.waitForPly(1))[0], 'a8=N')
            const reply = (await driver.waitForPly(2))[1]
            chess.move(reply)
            await driver.expectBoard(chess)
            // A mate on the back rank, by clicks.
            await driver.loadFen('6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1')
            await driver.move('d1', 'd8')
            assert.match(await driver.waitForStatus(/Checkmate/), /^Checkmate: White wins \(1-0\)$/)
            // The mated king is marked.
            assert.equal(await page.evaluate(() => document.querySelector('#board .markers use.marker-check')?.parentElement.dataset.square), 'g8')
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('take back returns to the player\'s last move; a move by keyboard; the PGN equals the moves played', async () => {
            const { page, errors, driver } = await open()
            await page.context().grantPermissions(['clipboard-read', 'clipboard-write'])
            await driver.selectTime('Think 0.5 s a move')
            const chess = new Chess()
            for (const [from, to] of [['e2', 'e4'], ['g1', 'f3'], ['f1', 'c4']]) {
                await driver.move(from, to)
                chess.move({ from, to })
                chess.move((await driver.waitForPly(chess.history().length + 1)).at(-1))
            }
            await driver.expectBoard(chess)
            await driver.button('Take back')
            chess.undo()
            chess.undo()
            await page.waitForFunction((n) => document.querySelectorAll('#moves li.row button.move').length === n, chess.history().length)
            await driver.expectBoard(chess)
            assert.equal(await driver.status(), 'Your move')
            // One more move, by keyboard this time, and the engine answers it.
            await driver.keyboardMove('d2', 'd3')
            chess.move('d3')
            chess.move((await driver.waitForPly(chess.history().length + 1)).at(-1))
            await driver.expectBoard(chess)

            await page.locator('details.io summary').click()
            const [download] = await Promise.all([page.waitForEvent('download'), driver.button('Download PGN')])
            const downloaded = readFileSync(await download.path(), 'utf8')
            const fromPgn = new Chess()
            fromPgn.loadPgn(downloaded)
            assert.deepEqual(fromPgn.history(), chess.history())
            assert.equal(fromPgn.getHeaders().White, 'Player')
            await driver.button('Copy PGN')
            const copied = await page.evaluate(() => navigator.clipboard.readText())
            assert.equal(copied, downloaded)
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('a FEN that cannot be read or played gets a message and the game stays', async () => {
            const { page, errors, driver } = await open()
            await driver.move('e2', 'e4')
            const before = await driver.waitForPly(2)
            const cases = [
                ['not a fen', /cannot be read/],
                ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1', /cannot be read/],
                ['4k3/8/8/8/8/8/8/4K2R w Kq - 0 1', /castling right "q"/],
                ['4k3/8/8/8/8/8/4R3/4K3 w - - 0 1', /Black is in check but it is White to move/],
                ['4k3/8/8/8/8/8/8/4KK2 w - - 0 1', /cannot be read: too many white kings/],
            ]
            for (const [fen, message] of cases) {
                await driver.loadFen(fen)
                assert.match(await driver.fenMessage(), message, fen)
                assert.deepEqual(await driver.moves(), before, `the game stays after "${fen}"`)
            }
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('draws and resignation end the game with their reason', async () => {
            const { page, errors, driver } = await open()
            // Both sides by hand on the analysis board.
            await driver.tab('Analyse')
            const cases = [
                ['7k/8/6K1/8/8/8/8/5Q2 w - - 0 1', [['f1', 'f7']], /^Stalemate: Black has no move \(1\/2-1\/2\)$/],
                ['k7/8/6K1/8/8/8/8/6r1 w - - 0 1', [['g6', 'f7'], ['g1', 'g7'], ['f7', 'g7']], /^Draw: neither side can mate/],
                ['7k/8/6K1/8/8/8/8/R7 w - - 99 80', [['a1', 'a2']], /^Draw by the fifty-move rule/],
                [START, [['g1', 'f3'], ['g8', 'f6'], ['f3', 'g1'], ['f6', 'g8'], ['g1', 'f3'], ['g8', 'f6'], ['f3', 'g1'], ['f6', 'g8']],
                    /^Draw by threefold repetition/],
            ]
            for (const [fen, moves, reason] of cases) {
                await driver.loadFen(fen)
                for (const [from, to] of moves) await driver.move(from, to)
                assert.match(await driver.waitForStatus(reason), reason)
            }
            // Playing Black: the board turns and the engine opens.
            await driver.tab('Play')
            await page.getByLabel('Black').check()
            await driver.button('New game')
            const opening = (await driver.waitForPly(1))[0]
            assert.doesNotThrow(() => new Chess().move(opening))
            assert.ok((await driver.squareCenter('a1')).y < (await driver.squareCenter('a8')).y, 'Black at the bottom')
            // Nothing to resign before the player's own first move.
            assert.equal(await page.locator('#resign').isDisabled(), true)
            const black = new Chess()
            black.move(opening)
            const answer = black.moves({ verbose: true })[0]
            await driver.move(answer.from, answer.to)
            await driver.waitForPly(3)
            await driver.button('Resign')
            assert.equal(await driver.waitForStatus(/resigns/), 'Black resigns (1-0)')
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('analysis: three lines appear, stop, stay; a line\'s move plays on the board', async () => {
            const { page, errors, driver } = await open()
            await driver.practiceGame()
            await driver.move('e2', 'e4')
            await driver.waitForPly(2)
            await driver.tab('Analyse')
            await page.locator('#multipv').selectOption('3')
            await driver.button('Start engine')
            await page.waitForFunction(() => document.querySelectorAll('#lines li.line').length === 3 &&
                [...document.querySelectorAll('#lines .line-depth')].every((d) => +d.textContent.slice(1) >= 4), null, { timeout: 30000 })
            await page.screenshot({ path: join(ARTIFACTS, `analysis-desktop-${name}.png`) })
            await driver.button('Stop engine')
            const stopped = await driver.lines()
            await page.waitForTimeout(800)
            assert.deepEqual(await driver.lines(), stopped, 'lines stop changing')
            assert.equal(stopped.length, 3)
            assert.equal(await page.locator('#eval-bar').getAttribute('aria-valuetext'), `Evaluation ${stopped[0].score}`)
            for (const line of stopped) {
                assert.match(line.score, /^([+\u2212]?\d+\.\d\d|#-?\d+)$/)
                assert.match(line.depth, /^d\d+$/)
                assert.ok(line.moves.length >= 1)
            }
            // The lines start with different moves, all legal here.
            const position = new Chess()
            for (const san of await driver.moves()) position.move(san)
            const firsts = stopped.map((line) => line.moves[0])
            assert.equal(new Set(firsts).size, 3)
            for (const san of firsts) assert.doesNotThrow(() => new Chess(position.fen()).move(san))

            // Click the second move of the best line: both of its first moves are played.
            const played = stopped[0].moves.slice(0, 2)
            await page.locator('#lines li.line').first().locator('.pv-move').nth(1).click()
            const moves = await driver.waitForPly(4)
            assert.deepEqual(moves.slice(2), played)
            for (const san of played) position.move(san)
            await driver.expectBoard(position)
            // The review scores every position of the game, for the graph too.
            await page.locator('#review-limit').selectOption('depth 14')
            await driver.button('Review game')
            await page.waitForFunction(() => document.getElementById('review-start').textContent === 'Review game' &&
                !document.getElementById('review-summary').hidden, null, { timeout: 30000 })
            assert.match(await page.locator('#graph svg').getAttribute('aria-label'), /^Evaluation graph of 4 plies, 5 evaluated/)
            assert.equal(await page.locator('#graph svg path.graph-line').count(), 1)
            // Stepping back and forward through the game by keyboard.
            await page.locator('#moves').click({ position: { x: 1, y: 1 } })
            await page.keyboard.press('Home')
            await driver.expectBoard(new Chess())
            await page.keyboard.press('End')
            await driver.expectBoard(position)
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('at 360 px the board fits the screen', async () => {
            const { page, errors, driver } = await open({ width: 360, height: 740 })
            const box = await page.locator('#board').boundingBox()
            assert.ok(box.x >= 0 && box.x + box.width <= 360, `board from ${box.x} to ${box.x + box.width}`)
            assert.ok(box.width >= 300, `board ${box.width} px wide`)
            assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 360, 'no sideways scrolling')
            await driver.practiceGame()
            await driver.move('e2', 'e4')
            await driver.waitForPly(2)
            if (isolated) await page.screenshot({ path: join(ARTIFACTS, 'play-360.png'), fullPage: true })
            await driver.tab('Analyse')
            await driver.button('Start engine')
            await page.waitForFunction(() => document.querySelectorAll('#lines li.line').length >= 1, null, { timeout: 30000 })
            await page.waitForTimeout(500)
            await driver.button('Stop engine')
            if (isolated) await page.screenshot({ path: join(ARTIFACTS, 'analysis-360.png'), fullPage: true })
            assert.deepEqual(errors, [])
            await page.context().close()
        })
    })
}

describe('a failing engine, the clock, offline, and opened as a file', () => {
    const { open } = pageSession()

    test('the page says the engine failed, offers a restart, and keeps the game', async () => {
        // The worker's script cannot be fetched the first time.
        let refused = 0
        const { context, page, driver } = await open({
            width: 1000, height: 800, ready: false,
            setUp: (context) => context.route('**/engine/kestrum-worker.js*', (route) => {
                if (refused++ === 0) route.fulfill({ status: 500, body: 'no' })
                else route.continue()
            }),
        })
        await page.locator('#engine-error').waitFor({ state: 'visible', timeout: 20000 })
        // The package's message names the worker's URL.
        assert.match(await page.locator('#engine-error').textContent(), /The engine stopped: .*engine\/kestrum-worker\.js.*Your game is kept/)
        // The board still takes moves, and keeps them through the restart.
        await driver.move('e2', 'e4')
        assert.deepEqual(await driver.waitForPly(1), ['e4'])
        await driver.button('Restart engine')
        await driver.expectReplyTo('e4')
        assert.equal(await page.locator('#engine-error').isHidden(), true)
        await context.close()
    })

    test('after the first visit a reload with the network cut still plays', async () => {
        const { context, page, driver } = await open({ width: 1000, height: 800 })
        await page.evaluate(async () => {
            await navigator.serviceWorker.ready
            if (!navigator.serviceWorker.controller) {
                await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }))
            }
        })
        await context.setOffline(true)
        await page.reload()
        await driver.ready()
        const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json())
        assert.equal(manifest.icons.length, 3)
        await driver.move('d2', 'd4')
        await driver.expectReplyTo('d4')
        await context.close()
    })

    test('a game on the clock: both clocks shown, the engine answers on its own time', async () => {
        const { page, errors, driver } = await open({ width: 1000, height: 800 })
        await driver.selectTime('Clock 1 min')
        const engineClock = page.locator('#player-top .clock')
        const playerClock = page.locator('#player-bottom .clock')
        assert.equal(await engineClock.textContent(), '1:00')
        assert.match(await playerClock.textContent(), /^(1:00|0:5\d)$/)
        await driver.move('e2', 'e4')
        await driver.expectReplyTo('e4')
        // The engine spent some of its minute; now the player's time runs.
        const [minutes, seconds] = (await engineClock.textContent()).split(':').map(Number)
        assert.ok(minutes * 60 + seconds < 60, `engine's clock ${await engineClock.textContent()}`)
        assert.equal(await playerClock.evaluate((element) => element.classList.contains('running')), true)
        assert.deepEqual(errors, [])
        await page.context().close()
    })

    test('opened as a file (file://), the page plays with no console error', async () => {
        const { context, errors, driver } = await open({ width: 1000, height: 800, url: pathToFileURL(join(here, '..', 'dist', 'index.html')).href })
        await driver.move('e2', 'e4')
        await driver.expectReplyTo('e4')
        assert.deepEqual(errors, [])
        await context.close()
    })
})
