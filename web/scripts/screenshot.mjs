// The screenshot in README: the review of the test game (its blunder marked,
// the better move as an arrow, the labelled graph) with the engine's lines.
//   node scripts/screenshot.mjs
import { readFileSync } from 'node:fs'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { launch, openPage, serve } from '../test/browser.js'
import { Driver } from '../test/driver.js'

const here = dirname(fileURLToPath(import.meta.url))
const target = join(here, '..', 'docs', 'screenshot.png')
const pgn = readFileSync(join(here, '..', 'test', 'fixtures', 'review-game.pgn'), 'utf8')
const server = await serve({})
const browser = await launch()
const { page } = await openPage(browser, server.url, { width: 1280, height: 800 })
const driver = new Driver(page)
await driver.ready()
await page.locator('details.io summary').click()
await page.locator('#pgn-input').fill(pgn)
await driver.button('Open PGN')
await page.locator('details.io summary').click()
await page.locator('#review-limit').selectOption('depth 14')
await driver.button('Review game')
await page.waitForFunction(() => !document.getElementById('review-summary').hidden, null, { timeout: 120000 })
await driver.clickMove(/\[Blunder "\d+\. (\S+)"\]/.exec(pgn)[1])
await driver.button('Start engine')
await page.waitForTimeout(3000)
await driver.button('Stop engine')
await page.mouse.move(0, 0)
await page.evaluate(() => {
    window.scrollTo(0, 0)
    document.querySelector('.panel').scrollTop = 0
})
await page.screenshot({ path: target })
console.log(`screenshot: ${target}`)
await browser.close()
await server.close()
