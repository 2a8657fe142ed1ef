// Drives the page as a person does: clicks and drags on squares, the controls by
// their labels, and reads what the screen shows (moves, status, board, lines).
import assert from 'node:assert/strict'
import { Chess } from 'chess.js'

// The board's move animation, and a little more.
const ANIMATION_MS = 200

export class Driver {
    constructor(page) {
        this.page = page
    }

    async ready() {
        await this.page.waitForFunction(() => {
            const text = document.getElementById('status').textContent
            return text && !/Starting|Loading/.test(text)
        }, null, { timeout: 30000 })
        assert.equal(await this.page.locator('#engine-error').isHidden(), true, await this.page.locator('#engine-error').textContent())
    }

    status() {
        return this.page.locator('#status').textContent()
    }

    async waitForStatus(pattern, timeout = 20000) {
        await this.page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
            pattern.source, { timeout })
        return this.status()
    }

    // The whole board is brought into view first, so that the centres of two
    // squares read one after the other stay right.
    async squareCenter(square) {
        await this.page.locator('#board').scrollIntoViewIfNeeded()
        const rect = this.page.locator(`#board rect.square[data-square="${square}"]`)
        const box = await rect.boundingBox()
        assert.ok(box, `square ${square} on screen`)
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 }
    }

    async click(square) {
        const { x, y } = await this.squareCenter(square)
        await this.page.mouse.click(x, y)
    }

    async drag(from, to) {
        const a = await this.squareCenter(from)
        const b = await this.squareCenter(to)
        await this.page.mouse.move(a.x, a.y)
        await this.page.mouse.down()
        await this.page.mouse.move(b.x, b.y, { steps: 8 })
        await this.page.mouse.up()
    }

    // A move by two clicks (or a drag); a promotion picks its piece in the board's
    // dialog. Returns once the move list shows the move and the pieces have landed.
    async move(from, to, promotion = null, { drag = false } = {}) {
        const before = await this.#snapshot()
        if (drag) await this.drag(from, to)
        else {
            await this.click(from)
            await this.click(to)
        }
        if (promotion) await this.choosePromotion(promotion)
        await this.#movesChanged(before)
    }

    // A move by keyboard on the focused board (white at the bottom): arrows to a
    // square, Enter to take the piece there and Enter to put it down.
    async keyboardMove(from, to) {
        const before = await this.#snapshot()
        await this.page.locator('#board svg').first().focus()
        const keys = this.page.keyboard
        for (let i = 0; i < 7; i++) {
            await keys.press('ArrowLeft')
            await keys.press('ArrowDown')
        }
        let at = [0, 0]
        for (const square of [from, to]) {
            const target = [square.charCodeAt(0) - 97, +square[1] - 1]
            for (; at[0] < target[0]; at[0]++) await keys.press('ArrowRight')
            for (; at[0] > target[0]; at[0]--) await keys.press('ArrowLeft')
            for (; at[1] < target[1]; at[1]++) await keys.press('ArrowUp')
            for (; at[1] > target[1]; at[1]--) await keys.press('ArrowDown')
            await keys.press('Enter')
        }
        await this.#movesChanged(before)
    }

    // Until the move list differs from `before` (JSON of the SAN list) and the
    // pieces have landed.
    // The move list as shown, with the current move marked: a move played in a
    // variation changes it as well as one on the main line.
    #snapshot() {
        return this.page.evaluate(snapshot)
    }

    async #movesChanged(before) {
        await this.page.waitForFunction(`(${snapshot.toString()})() !== ${JSON.stringify(before)}`, null, { timeout: 5000 })
        await this.page.waitForTimeout(ANIMATION_MS)
    }

    // The player's move `san` (just made from the start position) and the engine's
    // legal answer to it in the move list.
    async expectReplyTo(san) {
        const moves = await this.waitForPly(2)
        assert.equal(moves[0], san)
        const chess = new Chess()
        chess.move(san)
        assert.doesNotThrow(() => chess.move(moves[1]), `the engine's answer ${moves[1]} is legal`)
    }

    async choosePromotion(piece) {
        const button = this.page.locator(`#board .promotion button[data-piece$="${piece}"]`)
        await button.waitFor({ timeout: 5000 })
        const box = await button.boundingBox()
        await this.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2)
    }

    // The moves of the main line in the move list, in SAN.
    moves() {
        return this.page.locator('#moves li.row button.move .san').allTextContents()
    }

    // The moves of the variations, as their text reads: ["2… d6 3. d4", ...].
    variations() {
        return this.page.evaluate(() => [...document.querySelectorAll('#moves .variation')]
            .map((v) => v.textContent.replace(/\s+/g, ' ').trim()))
    }

    // Clicks the move `san` of the main line (the `nth` such move, from 0).
    async clickMove(san, nth = 0) {
        await this.page.locator('#moves li.row button.move').filter({ has: this.page.locator('.san', { hasText: new RegExp(`^${san.replace(/[+]/g, '\\+')}$`) }) }).nth(nth).click()
    }

    async waitForPly(ply, timeout = 30000) {
        await this.page.waitForFunction((n) => document.querySelectorAll('#moves li.row button.move').length >= n, ply, { timeout })
        return this.moves()
    }

    // The pieces drawn on the board: {square: "wp", ...}.
    board() {
        return this.page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#board g[data-piece][data-square]')]
            .map((g) => [g.dataset.square, g.dataset.piece])))
    }

    // The pieces drawn when the page has handled the click that `click()` makes, before
    // the browser's next frame: what the player sees together with the click's marks.
    async boardOnClick(click) {
        await this.page.evaluate(() => document.addEventListener('click', () => {
            window.boardOnClick = Object.fromEntries([...document.querySelectorAll('#board g[data-piece][data-square]')]
                .map((g) => [g.dataset.square, g.dataset.piece]))
        }, { once: true }))
        await click()
        return sorted(await this.page.evaluate(() => window.boardOnClick))
    }

    // Waits until the board shows the position of `chess` (animations finish first).
    async expectBoard(chess, timeout = 5000) {
        const wanted = pieces(chess)
        const until = Date.now() + timeout
        let shown
        for (;;) {
            shown = await this.board()
            if (JSON.stringify(sorted(shown)) === JSON.stringify(sorted(wanted))) return
            if (Date.now() > until) break
            await this.page.waitForTimeout(50)
        }
        assert.deepEqual(sorted(shown), sorted(wanted), 'the board shows the game\'s position')
    }

    async selectTime(label) {
        await this.page.locator('#time').selectOption({ label })
    }

    // The level slider at its lowest, by keyboard as a person would.
    async lowestLevel() {
        await this.page.locator('#level').focus()
        await this.page.keyboard.press('Home')
        return this.page.locator('#level-value').textContent()
    }

    // A new practice game (no clock; the engine may analyse it as it goes on).
    async practiceGame() {
        await this.page.locator('#practice').check()
        await this.button('New game')
        await this.page.waitForFunction(() => document.querySelectorAll('#moves li.row button.move').length === 0)
    }

    async button(name) {
        await this.page.getByRole('button', { name, exact: true }).click()
    }

    async tab(name) {
        await this.page.getByRole('tab', { name }).click()
    }

    async loadFen(fen) {
        const details = this.page.locator('details.io')
        if (!(await details.evaluate((d) => d.open))) await this.page.locator('details.io summary').click()
        await this.page.locator('#fen-input').fill(fen)
        await this.button('Play from here')
    }

    fenMessage() {
        return this.page.locator('#fen-message').textContent()
    }

    // The analysis lines as shown: [{score, depth, moves: [san...]}].
    lines() {
        return this.page.evaluate(() => [...document.querySelectorAll('#lines li.line')].map((li) => ({
            score: li.querySelector('.line-score').textContent,
            depth: li.querySelector('.line-depth').textContent,
            moves: [...li.querySelectorAll('.pv-move')].map((b) => b.textContent.replace(/^\d+(\.|\u2026)\u2009/, '')),
        })))
    }
}

function snapshot() {
    return JSON.stringify([...document.querySelectorAll('#moves button.move')]
        .map((b) => b.textContent + (b.hasAttribute('aria-current') ? '*' : '')))
}

// The pieces of a chess.js position as board() reads them, in square order.
export function pieces(chess) {
    const wanted = {}
    for (const row of chess.board()) for (const piece of row) if (piece) wanted[piece.square] = piece.color + piece.type
    return sorted(wanted)
}

function sorted(object) {
    return Object.fromEntries(Object.entries(object).sort(([a], [b]) => a.localeCompare(b)))
}

// The same moves every run.
export function seededRandom(seed) {
    let state = seed >>> 0
    return () => {
        state = (state * 1664525 + 1013904223) >>> 0
        return state / 2 ** 32
    }
}
