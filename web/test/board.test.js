// The page as players use an analysis board, in Debian's chromium (headless),
// served with and without cross-origin isolation: clicks right after the engine's
// reply, the board in view on a phone, colours and names through new games, the
// move tree with its variations, PGN import and export, a game review, Chess960,
// and an engine whose WebAssembly cannot be loaded.
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Chess } from 'chess.js'
import { ARTIFACTS, pageSession } from './browser.js'
import { pieces, seededRandom } from './driver.js'

const here = dirname(fileURLToPath(import.meta.url))
const REVIEW_GAME = readFileSync(join(here, 'fixtures', 'review-game.pgn'), 'utf8')

// The centre of every square in page coordinates, read once: the test then
// clicks as fast as a person can, with no look-up between the clicks.
async function squareCentres(page) {
    return page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#board rect.square[data-square]')].map((rect) => {
        const box = rect.getBoundingClientRect()
        return [rect.dataset.square, { x: box.x + box.width / 2, y: box.y + box.height / 2 }]
    })))
}

async function clickMove(page, centres, move) {
    await page.mouse.click(centres[move.from].x, centres[move.from].y)
    await page.mouse.click(centres[move.to].x, centres[move.to].y)
}

const plies = (page) => page.evaluate(() => document.querySelectorAll('#moves li.row button.move').length)

for (const isolated of [true, false]) {
    const name = isolated ? 'isolated' : 'plain'
    describe(`as an analysis board, served ${isolated ? 'with' : 'without'} cross-origin isolation headers`, () => {
        const { open } = pageSession({ isolated })

        // The board draws a new position in an animation frame after the page has set
        // it; on a busy machine that frame comes late. Here every frame comes 150 ms
        // late, so that each click lands while the board may still be drawing the
        // reply (or a new game), whatever the machine's speed: a click then must be
        // read against the position the page holds, not the one still on screen.
        test('a move clicked at once after the engine\'s reply is played, 20 times in a row, and the board shows the move list', async () => {
            const { page, errors, driver, warnings } = await open()
            await page.addInitScript(() => {
                const frame = window.requestAnimationFrame.bind(window)
                window.requestAnimationFrame = (callback) => frame(() => setTimeout(() => frame(callback), 150))
            })
            await page.reload()
            await driver.ready()
            assert.equal(await driver.lowestLevel(), '800')
            await driver.selectTime('Think 0.5 s a move')
            const centres = await squareCentres(page)
            const random = seededRandom(isolated ? 3 : 5)
            let chess = new Chess()
            for (let played = 0; played < 20; played++) {
                // A new game midway too: its first click comes while the old game's end is on screen.
                let fresh = false
                if (chess.isGameOver() || played === 10) {
                    await driver.button('New game')
                    await page.waitForFunction(() => document.querySelectorAll('#moves li.row button.move').length === 0)
                    chess = new Chess()
                    fresh = warnings.length
                }
                const legal = chess.moves({ verbose: true }).filter((move) => !move.promotion)
                const move = legal[Math.floor(random() * legal.length)]
                // Clicked as soon as the reply is in the list, while its piece may still move.
                await clickMove(page, centres, move)
                chess.move(move)
                await page.waitForFunction((n) => document.querySelectorAll('#moves li.row button.move').length >= n,
                    chess.history().length, { timeout: 3000 }).catch(() => {
                    throw new Error(`click ${played + 1} (${move.san}) was not played`)
                })
                // The first click of a new game lands while the board still draws the old
                // game's end: cm-chessboard then says "no piece on" the square it looks up
                // in that drawing (it reads the click against the new position, and the
                // move is played all the same). After an engine's reply it must say nothing.
                if (fresh !== false) warnings.splice(fresh)
                if (chess.isGameOver()) continue
                const moves = await driver.waitForPly(chess.history().length + 1)
                assert.doesNotThrow(() => chess.move(moves.at(-1)), `the engine's ${moves.at(-1)} is legal`)
                // The pieces are where the list says, with no animation to wait for.
                await driver.expectBoard(chess)
            }
            assert.deepEqual(await driver.moves(), chess.history())
            assert.deepEqual(warnings.filter((w) => /invalid square|no piece on/.test(w)), [])
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('at 360×740 the whole board stays in view through a 30-move game', async () => {
            const { page, errors, driver } = await open({ width: 360, height: 740 })
            await driver.lowestLevel()
            await driver.selectTime('Think 0.5 s a move')
            await page.evaluate(() => window.scrollTo(0, 0))
            const centres = await squareCentres(page)
            const random = seededRandom(isolated ? 17 : 19)
            let chess = new Chess()
            for (let played = 0; played < 30; played++) {
                if (chess.isGameOver()) {
                    await driver.button('New game')
                    await page.evaluate(() => window.scrollTo(0, 0))
                    chess = new Chess()
                }
                const legal = chess.moves({ verbose: true }).filter((move) => !move.promotion)
                const move = legal[Math.floor(random() * legal.length)]
                await clickMove(page, centres, move)
                chess.move(move)
                const reached = await driver.waitForPly(chess.history().length + (chess.isGameOver() ? 0 : 1), 10000).catch(async () => {
                    await page.screenshot({ path: join(ARTIFACTS, `failed-360-${name}.png`) })
                    throw new Error(`move ${played + 1} (${move.san} after ${chess.history().join(' ')}): the list shows ${(await driver.moves()).join(' ')}; ${await driver.status()}`)
                })
                if (!chess.isGameOver()) chess.move(reached.at(-1))
                const view = await page.evaluate(() => {
                    const box = document.getElementById('board').getBoundingClientRect()
                    return { top: box.top, bottom: box.bottom, scrollY: window.scrollY, height: window.innerHeight }
                })
                assert.ok(view.top >= 0 && view.bottom <= view.height,
                    `after move ${played + 1} the board spans ${view.top}..${view.bottom} of ${view.height} (scrolled ${view.scrollY})`)
            }
            await driver.expectBoard(chess)
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('colours, names and clocks stay together through every New game and Random', async () => {
            const { page, errors, driver } = await open()
            await driver.selectTime('Clock 1 min')
            const random = ['random', 'random', 'random', 'random', 'random', 'random']
            for (const colour of ['b', 'w', 'b', 'b', ...random, 'w']) {
                await page.locator(`input[name="colour"][value="${colour}"]`).check()
                await driver.button('New game')
                // Read before any move, once the board has turned (cm-chessboard redraws in
                // the next frames): the board, the names and the running clock.
                const shown = await page.evaluate(async () => {
                    for (let i = 0; i < 4; i++) await new Promise((resolve) => requestAnimationFrame(resolve))
                    const a1 = document.querySelector('#board rect.square[data-square="a1"]').getBoundingClientRect()
                    const a8 = document.querySelector('#board rect.square[data-square="a8"]').getBoundingClientRect()
                    const row = (id) => ({
                        name: document.querySelector(`#${id} .player-name`).textContent,
                        running: document.querySelector(`#${id} .clock`).classList.contains('running'),
                    })
                    return { whiteBottom: a1.y > a8.y, top: row('player-top'), bottom: row('player-bottom'), moves: document.querySelectorAll('#moves li.row button.move').length }
                })
                assert.equal(shown.bottom.name, 'You', `${colour}: "You" at the bottom`)
                assert.match(shown.top.name, /^Kestrum/, `${colour}: the engine at the top`)
                const userWhite = colour === 'random' ? shown.whiteBottom : colour === 'w'
                assert.equal(shown.whiteBottom, userWhite, `${colour}: the player's colour at the bottom`)
                // White's clock runs first: the player's when they have White, unless the engine already moved.
                if (shown.moves === 0) {
                    assert.equal(shown.bottom.running, userWhite, `${colour}: the running clock is White's`)
                    assert.equal(shown.top.running, !userWhite)
                }
                if (!userWhite) {
                    // The engine opens; then the player's clock runs, at the bottom.
                    await driver.waitForPly(1)
                    await page.waitForFunction(() => document.querySelector('#player-bottom .clock').classList.contains('running'))
                    assert.equal(await page.locator('#player-top .clock.running').count(), 0)
                }
            }
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('a variation: a move from an earlier position keeps the main line; promote, delete, undo, keys, export', async () => {
            const { page, errors, driver } = await open()
            await driver.tab('Analyse')
            const line = ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'Bc4', 'Nf6']
            const chess = new Chess()
            for (const san of line) {
                const move = chess.move(san)
                await driver.move(move.from, move.to)
            }
            // Back to the position after 2. Nf3, and 2... d6 from there.
            await driver.clickMove('Nf3')
            await driver.move('d7', 'd6')
            assert.deepEqual(await driver.moves(), line, 'the main line is whole')
            assert.deepEqual(await driver.variations(), ['2… d6'])
            await driver.move('d2', 'd4')
            assert.deepEqual(await driver.variations(), ['2… d6 3. d4'])
            const inVariation = new Chess()
            for (const san of ['e4', 'e5', 'Nf3', 'd6', 'd4']) inVariation.move(san)
            await driver.expectBoard(inVariation)
            // The arrow keys step through the variation and back to the main line.
            await page.locator('#moves').click({ position: { x: 1, y: 1 } })
            await page.keyboard.press('ArrowLeft')
            await page.keyboard.press('ArrowUp')
            assert.equal(await page.locator('#moves button[aria-current] .san').textContent(), 'Nc6', 'ArrowUp: the main line\'s move')
            await page.keyboard.press('ArrowDown')
            assert.equal(await page.locator('#moves button[aria-current] .san').textContent(), 'd6')
            await page.keyboard.press('ArrowRight')
            assert.equal(await page.locator('#moves button[aria-current] .san').textContent(), 'd4')
            // Exported with the variation in brackets; chess.js reads the main line.
            const pgn = await page.locator('#pgn').inputValue()
            assert.match(pgn, /2\. Nf3 Nc6 \(2\.\.\. d6 3\. d4\) 3\. Bb5 a6 4\. Bc4 Nf6 \*/)
            const read = new Chess()
            read.loadPgn(pgn)
            assert.deepEqual(read.history(), line)
            // Promoted: d6 becomes the main line, the old line a variation.
            await driver.button('Promote variation')
            assert.deepEqual(await driver.moves(), ['e4', 'e5', 'Nf3', 'd6', 'd4'])
            assert.deepEqual(await driver.variations(), ['2… Nc6 3. Bb5 a6 4. Bc4 Nf6'])
            // Deleted from d6 on: the old main line is back, with word of it and an undo.
            await driver.clickMove('d6')
            await driver.button('Delete from here')
            assert.deepEqual(await driver.moves(), line)
            assert.deepEqual(await driver.variations(), [])
            assert.match(await page.locator('#tree-message').textContent(), /Deleted 2 moves from d6 on/)
            await driver.button('Undo delete')
            assert.deepEqual(await driver.moves(), ['e4', 'e5', 'Nf3', 'd6', 'd4'])
            assert.deepEqual(await driver.variations(), ['2… Nc6 3. Bb5 a6 4. Bc4 Nf6'])
            // A comment typed on a move of the variation shows in the list and in the PGN.
            await page.locator('#moves .variation button.move').filter({ has: page.locator('.san', { hasText: /^Bc4$/ }) }).click()
            await page.locator('#comment').fill('a quiet retreat')
            await page.locator('#comment').press('Enter')
            await page.locator('#comment').blur()
            assert.ok((await page.locator('#moves .comment').allTextContents()).includes('a quiet retreat'))
            assert.match((await page.locator('#pgn').inputValue()).replace(/\s+/g, ' '), /\(2\.\.\. Nc6 3\. Bb5 a6 4\. Bc4 \{a quiet retreat\} 4\.\.\. Nf6\)/)
            if (isolated) await page.screenshot({ path: join(ARTIFACTS, 'variations-desktop.png') })
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('PGN import: headers, comments, variations, two games to choose from; bad input leaves the board; export round-trips', async () => {
            const { page, errors, driver } = await open()
            const text = `[Event "Club match"]
[White "Anna"]
[Black "Boris"]
[Result "1-0"]

{The Italian} 1. e4 e5 2. Nf3 Nc6 3. Bc4 {aiming at f7} Nf6 (3... Bc5 4. c3 (4. b4) 4... Nf6) 4. Ng5 $1 d5 5. exd5 Na5?! 1-0

[Event "Second"]
[White "Cleo"]
[Black "Dan"]
[Result "0-1"]

1. f3 e5 2. g4 Qh4# 0-1
`
            await page.locator('details.io summary').click()
            // Text with no game, then a broken start position: a message, and the board stays.
            await driver.move('e2', 'e4')
            const before = await driver.waitForPly(2)
            for (const [bad, message] of [['hello there', /No game found/], ['[FEN "8/8/8/8 w - - 0 1"]\n\n1. e4 *', /start position/]]) {
                await page.locator('#pgn-input').fill(bad)
                await driver.button('Open PGN')
                assert.match(await page.locator('#import-message').textContent(), message)
                assert.deepEqual(await driver.moves(), before)
            }
            await page.locator('#pgn-input').fill(text)
            await driver.button('Open PGN')
            assert.match(await page.locator('#import-message').textContent(), /Game 1 of 2 opened/)
            assert.deepEqual(await driver.moves(), ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'Nf6', 'Ng5', 'd5', 'exd5', 'Na5'])
            assert.deepEqual(await driver.variations(), ['3… Bc5 4. c3 (4. b4) 4… Nf6'])
            assert.deepEqual(await page.locator('#moves .comment').allTextContents(), ['The Italian', 'aiming at f7'])
            assert.equal(await page.locator('#player-top .player-name').textContent(), 'Boris')
            assert.equal(await page.locator('#player-bottom .player-name').textContent(), 'Anna')
            assert.match(await driver.status(), /^Analysis board/)
            // The export keeps it all, and reads back to the same text.
            const exported = await page.locator('#pgn').inputValue()
            for (const part of ['[White "Anna"]', '{The Italian} 1. e4', '3. Bc4 {aiming at f7} 3... Nf6', '(3... Bc5 4. c3 (4. b4) 4... Nf6)', '4. Ng5 $1', 'Na5 $6', '1-0']) {
                assert.ok(exported.replace(/\s+/g, ' ').includes(part), `the export has "${part}":\n${exported}`)
            }
            await page.locator('#pgn-input').fill(exported)
            await driver.button('Open PGN')
            assert.equal(await page.locator('#pgn').inputValue(), exported)
            // The second game of the first text.
            await page.locator('#pgn-input').fill(text)
            await driver.button('Open PGN')
            await page.locator('#pgn-games').selectOption({ index: 1 })
            assert.deepEqual(await driver.moves(), ['f3', 'e5', 'g4', 'Qh4#'])
            // It opens at its start; End goes to its last move.
            await page.locator('#step-last').click()
            assert.match(await driver.status(), /^Checkmate: Black wins/)
            // An illegal move: read up to it, with its name.
            await page.locator('#pgn-input').fill('1. e4 e5 2. Ke3 Nf6 *')
            await driver.button('Open PGN')
            assert.match(await page.locator('#import-message').textContent(), /Move 2\. Ke3 is not legal there/)
            assert.deepEqual(await driver.moves(), ['e4', 'e5'])
            // From a file, as "Choose File" opens it.
            await page.locator('#pgn-file').setInputFiles({ name: 'club.pgn', mimeType: 'application/x-chess-pgn', buffer: Buffer.from(text) })
            await page.waitForFunction(() => /Game 1 of 2 opened/.test(document.getElementById('import-message').textContent))
            assert.deepEqual((await driver.moves()).slice(0, 3), ['e4', 'e5', 'Nf3'])
            // And the game before the imports is one click away.
            await driver.button('Back to the previous game')
            assert.ok((await driver.moves()).length >= 2)
            if (isolated) await page.screenshot({ path: join(ARTIFACTS, 'import-desktop.png'), fullPage: true })
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('a review of a 40-move game marks its blunder, shows the better move, and its progress bar moves', async () => {
            const { page, errors, driver } = await open()
            const blunder = /\[Blunder "(\d+)\. (\S+)"\]/.exec(REVIEW_GAME)
            await page.locator('details.io summary').click()
            await page.locator('#pgn-input').fill(REVIEW_GAME)
            await driver.button('Open PGN')
            assert.equal((await driver.moves()).length, 80)
            await page.locator('details.io summary').click()
            await page.locator('#review-limit').selectOption('depth 14')
            // Every value the progress bar shows is recorded, however fast the engine.
            await page.evaluate(() => {
                const bar = document.getElementById('review-progress')
                window.progressSeen = []
                new MutationObserver(() => window.progressSeen.push(`${bar.value}/${bar.max}`))
                    .observe(bar, { attributes: true, attributeFilter: ['value', 'hidden'] })
            })
            // On a move, so that the game's tree could be cut there.
            await page.locator('#step-forward').click()
            await driver.button('Review game')
            // While the review runs (81 searches to depth 14: not over yet), the main line
            // it marks stays as it is.
            assert.deepEqual(await page.evaluate(() => ({
                reviewing: document.getElementById('review-start').textContent,
                deleteDisabled: document.getElementById('variation-delete').disabled,
            })), { reviewing: 'Stop review', deleteDisabled: true })
            await page.waitForFunction(() => !document.getElementById('review-summary').hidden, null, { timeout: 120000 })
            assert.equal(await page.locator('#variation-delete').isDisabled(), false)
            const seen = await page.evaluate(() => [...new Set(window.progressSeen)])
            const steps = Array.from({ length: 81 }, (_, i) => `${i + 1}/81`)
            assert.deepEqual(seen.filter((v) => v !== '0/81'), steps, 'the bar moves a position at a time to its end')
            assert.equal(await page.locator('#review-progress').isHidden(), true)
            // The blunder is marked in the list and on the graph.
            const marked = page.locator('#moves li.row button.move').filter({ has: page.locator('.san', { hasText: new RegExp(`^${blunder[2]}$`) }) })
            assert.equal(await marked.locator('.mark').textContent(), '??')
            assert.ok(await page.locator(`#graph circle.graph-mark[data-mark="blunder"][data-ply="${(+blunder[1] - 1) * 2 + 1}"]`).count() === 1)
            // On the move: its position on the board as the click is handled (with its
            // marks, not frames later), its mark, the better move in words and as an arrow.
            const chess = new Chess()
            chess.loadPgn(REVIEW_GAME)
            const history = chess.history({ verbose: true })
            const blunderPly = (+blunder[1] - 1) * 2
            const afterBlunder = pieces(new Chess(history[blunderPly].after))
            assert.deepEqual(await driver.boardOnClick(() => marked.click()), afterBlunder, `the board shows the position after ${blunder[2]}`)
            const said = await page.locator('#review-move').textContent()
            assert.match(said, new RegExp(`^${blunder[2]}: Blunder\\. Best was (\\S+)\\.$`))
            const best = /Best was (\S+)\./.exec(said)[1]
            const before = new Chess(history[blunderPly].before)
            const bestMove = before.move(best)
            const arrows = await page.evaluate(() => [...document.querySelectorAll('#board g.arrow-best')].map((g) => g.dataset.arrow))
            assert.deepEqual(arrows, [bestMove.from + bestMove.to])
            // Each side's accuracy.
            for (const id of ['accuracy-white', 'accuracy-black']) assert.match(await page.locator(`#${id}`).textContent(), /^\d+%$/)
            // The graph: its axis and move numbers; a click on its mark goes to the move.
            const labels = await page.locator('#graph text.graph-label').allTextContents()
            assert.ok(labels.includes('+3') && labels.includes('0') && labels.includes('20'), labels.join(' '))
            assert.deepEqual(await driver.boardOnClick(() => page.locator('#step-first').click()), pieces(new Chess()))
            const dot = await page.locator(`#graph circle.graph-mark[data-ply="${blunderPly + 1}"]`).boundingBox()
            assert.deepEqual(await driver.boardOnClick(() => page.mouse.click(dot.x + dot.width / 2, dot.y + dot.height / 2)), afterBlunder)
            assert.equal(await page.locator('#moves button[aria-current] .san').textContent(), blunder[2])
            if (isolated) {
                await page.screenshot({ path: join(ARTIFACTS, 'review-desktop.png') })
                await page.setViewportSize({ width: 360, height: 740 })
                await page.waitForTimeout(300)
                await page.screenshot({ path: join(ARTIFACTS, 'review-360.png'), fullPage: true })
            }
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('Chess960: a start position by number, castling on both wings as the king onto its rook, the engine analyses it', async () => {
            const { page, errors, driver } = await open()
            await driver.tab('Analyse')
            await page.locator('#variant').selectOption('chess960')
            await page.locator('#chess960-number').fill('763')
            await driver.button('New board')
            assert.match(await page.locator('#game-tag').textContent(), /Chess960 no\. 763/)
            // The pieces are drawn in the board's next frame.
            const firstRank = () => driver.board().then((b) => ['a1', 'b1', 'c1', 'd1', 'e1', 'f1', 'g1', 'h1'].map((s) => b[s]).join(' '))
            await page.waitForFunction(() => document.querySelector('#board g[data-piece][data-square="b1"]')?.dataset.piece === 'wk', null, { timeout: 5000 })
            assert.equal(await firstRank(), 'wr wk wn wn wb wr wq wb')
            const moves = [['c1', 'b3'], ['c8', 'b6'], ['d1', 'e3'], ['d8', 'e6'], ['b1', 'a1'], ['d7', 'd6'], ['a2', 'a3'],
                ['e8', 'd7'], ['h2', 'h3'], ['g7', 'g6'], ['a3', 'a4'], ['g8', 'g7'], ['h3', 'h4'], ['b8', 'f8']]
            for (const [from, to] of moves) await driver.move(from, to)
            const list = await driver.moves()
            assert.equal(list[4], 'O-O-O')
            assert.equal(list[13], 'O-O')
            // White's king went right to c1 with the rook to d1; Black's king to g8, its rook stayed on f8.
            await page.waitForFunction(() => document.querySelector('#board g[data-piece][data-square="g8"]')?.dataset.piece === 'bk', null, { timeout: 5000 })
            const shown = await driver.board()
            assert.deepEqual(['c1', 'd1', 'f8', 'g8'].map((s) => shown[s]), ['wk', 'wr', 'br', 'bk'])
            assert.equal(shown.a1, undefined)
            assert.equal(shown.b8, undefined)
            const pgn = await page.locator('#pgn').inputValue()
            assert.match(pgn, /\[Variant "Chess960"\]/)
            assert.match(pgn, /\[FEN "rknnbrqb\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/RKNNBRQB w FAfa - 0 1"\]/)
            // The engine takes the castlings (UCI_Chess960): its lines are legal here.
            await driver.button('Start engine')
            await page.waitForFunction(() => document.querySelectorAll('#lines li.line').length >= 1 &&
                document.querySelector('#lines .line-moves').children.length >= 2, null, { timeout: 30000 })
            await driver.button('Stop engine')
            // Read back from its PGN, the same game.
            await page.locator('details.io summary').click()
            await page.locator('#pgn-input').fill(pgn)
            await driver.button('Open PGN')
            assert.deepEqual(await driver.moves(), list)
            if (isolated) await page.screenshot({ path: join(ARTIFACTS, 'chess960-desktop.png') })
            // A random Chess960 game in play: the engine answers.
            await driver.tab('Play')
            await page.locator('#chess960-number').fill('')
            await driver.button('New game')
            assert.match(await page.locator('#game-tag').textContent(), /^Chess960 no\. \d+$/)
            // Every Chess960 start has its pawns on their second rank.
            await driver.move('e2', 'e4')
            await driver.waitForPly(2)
            assert.equal(await page.locator('#engine-error').isHidden(), true)
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('the player draws arrows and circles by right-drag; they go with the position', async () => {
            const { page, errors, driver } = await open()
            await driver.tab('Analyse')
            const e2 = await driver.squareCenter('e2')
            const e4 = await driver.squareCenter('e4')
            const d5 = await driver.squareCenter('d5')
            await page.mouse.move(e2.x, e2.y)
            await page.mouse.down({ button: 'right' })
            await page.mouse.move(e4.x, e4.y, { steps: 6 })
            await page.mouse.up({ button: 'right' })
            await page.mouse.click(d5.x, d5.y, { button: 'right' })
            const drawn = () => page.evaluate(() => ({
                arrows: [...document.querySelectorAll('#board g.arrow')].map((g) => g.dataset.arrow),
                circles: [...document.querySelectorAll('#board .markers g')].filter((g) => g.querySelector('use[class*="marker-circle-"]')).map((g) => g.dataset.square),
            }))
            assert.deepEqual(await drawn(), { arrows: ['e2e4'], circles: ['d5'] })
            // Drawn again, the arrow goes; the pieces did not move.
            await page.mouse.move(e2.x, e2.y)
            await page.mouse.down({ button: 'right' })
            await page.mouse.move(e4.x, e4.y, { steps: 6 })
            await page.mouse.up({ button: 'right' })
            assert.deepEqual(await drawn(), { arrows: [], circles: ['d5'] })
            assert.deepEqual(await driver.moves(), [])
            // A move: the drawing belonged to the position before it.
            await driver.move('e2', 'e4')
            assert.deepEqual(await drawn(), { arrows: [], circles: [] })
            assert.deepEqual(errors, [])
            await page.context().close()
        })

        test('stale analysis goes: after Stop and a step, no old line or score stays', async () => {
            const { page, errors, driver } = await open()
            await driver.tab('Analyse')
            for (const [from, to] of [['e2', 'e4'], ['e7', 'e5'], ['g1', 'f3']]) await driver.move(from, to)
            await driver.button('Start engine')
            await page.waitForFunction(() => document.querySelectorAll('#lines li.line').length === 3, null, { timeout: 30000 })
            await driver.button('Stop engine')
            const shownFor = await driver.lines()
            await page.locator('#step-back').click()
            assert.deepEqual(await driver.lines(), [], `no line of the position before stays: ${JSON.stringify(shownFor)}`)
            assert.equal(await page.locator('#board g.arrow-engine').count(), 0)
            assert.doesNotMatch(await page.locator('#eval-bar').getAttribute('aria-valuetext'), new RegExp(shownFor[0].score.replace(/[+]/g, '\\+')))
            // Back on the analysed position its score is the one found there.
            await page.locator('#step-forward').click()
            assert.equal(await page.locator('#eval-bar').getAttribute('aria-valuetext'), `Evaluation ${shownFor[0].score}`)
            assert.equal(await page.locator('#eval-bar .eval-number').textContent(), Math.abs(parseFloat(shownFor[0].score.replace('\u2212', '-'))).toFixed(1))
            assert.deepEqual(errors, [])
            await page.context().close()
        })
    })
}

for (const isolated of [false, true]) describe(`an engine whose WebAssembly cannot be loaded, served ${isolated ? 'with' : 'without'} cross-origin isolation headers`, () => {
    const { open } = pageSession({ isolated })

    // Within 3 s of the page's own time, whatever the machine's speed: its clock stands
    // still from the start, and moves 100 ms for the page to start the engine; the
    // report must come from the failed fetch itself, not from any timer.
    test('is reported within 3 s with the reason, the step buttons stay on screen, and Restart works once it loads', async () => {
        let refuse = true
        const { context, page, driver } = await open({
            width: 360, height: 740, ready: false,
            setUp: async (context) => {
                await context.route('**/engine/kestrum.wasm', (route) => (refuse ? route.abort('failed') : route.continue()))
                await context.clock.install({ time: 0 })
                await context.clock.pauseAt(1000)
            },
        })
        await page.clock.runFor(100)
        const banner = page.locator('#engine-error')
        await banner.waitFor({ state: 'visible', timeout: 30000 })
        assert.ok(await page.evaluate(() => Date.now()) < 3000, 'reported before the page\'s clock reached 3 s')
        await page.clock.resume()
        assert.match(await banner.textContent(), /could not load the engine's wasm: http:\/\/127\.0\.0\.1:\d+\/engine\/kestrum\.wasm: Failed to fetch/)
        assert.equal(await page.locator('#status').textContent(), 'The engine is not running')
        // The board and its buttons are where they were.
        const steps = await page.locator('.steps').boundingBox()
        const bannerBox = await banner.boundingBox()
        assert.ok(steps.y + steps.height <= 740 && steps.y + steps.height <= bannerBox.y, 'the step buttons are on screen, above the banner')
        // The message, its URL too, stays inside the banner.
        const text = await page.locator('#engine-error-text').boundingBox()
        assert.ok(text.x + text.width <= bannerBox.x + bannerBox.width, `the message ends at ${text.x + text.width}, the banner at ${bannerBox.x + bannerBox.width}`)
        if (!isolated) await page.screenshot({ path: join(ARTIFACTS, 'engine-failed-360.png') })
        // The board still takes a move while the engine is down.
        await driver.move('e2', 'e4')
        assert.equal(await page.locator('#status').textContent(), 'The engine is not running')
        refuse = false
        await driver.button('Restart engine')
        await driver.expectReplyTo('e4')
        assert.equal(await banner.isHidden(), true)
        await context.close()
    })
})
