// The screenshot in README: a short opening played by clicks, then the analysis
// view with three lines and the graph.   node scripts/screenshot.mjs
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { launch, openPage, serve } from '../test/browser.js'
import { Driver } from '../test/driver.js'
import { Chess } from 'chess.js'

const target = join(dirname(fileURLToPath(import.meta.url)), '..', 'docs', 'screenshot.png')
const server = await serve({})
const browser = await launch()
const { page } = await openPage(browser, server.url, { width: 980, height: 700 })
const driver = new Driver(page)
await driver.ready()
await driver.selectTime('Think 0.5 s a move')
await page.locator('#level').focus()
await page.keyboard.press('End')
const chess = new Chess()
for (const wanted of ['e4', 'd4', 'Nc3', 'Nf3', 'Be2']) {
    const legal = chess.moves({ verbose: true })
    const move = legal.find((m) => m.san === wanted) ?? legal.find((m) => !m.captured) ?? legal[0]
    await driver.move(move.from, move.to)
    chess.move(move)
    chess.move((await driver.waitForPly(chess.history().length + 1)).at(-1))
}
await driver.tab('Analyse')
await driver.button('Evaluate game')
await page.waitForFunction(() => !document.getElementById('evaluate-game').disabled, null, { timeout: 30000 })
await driver.button('Start engine')
await page.waitForTimeout(4000)
await driver.button('Stop engine')
await page.mouse.move(0, 0)
await page.screenshot({ path: target })
console.log(`screenshot: ${target}`)
await browser.close()
await server.close()
