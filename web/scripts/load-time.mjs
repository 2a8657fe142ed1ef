// How long the page takes to load from a local server, in Debian's chromium: to
// the load event, to the first drawn board, and to the engine's first answer
// ("Your move"). First visits (empty cache) and repeat visits (service worker).
// Then the longest gap between two drawn frames while the engine analyses: the
// page stays responsive when the search runs in its worker.
//   node scripts/load-time.mjs [runs]
import { launch, serve } from '../test/browser.js'

const runs = Number(process.argv[2] ?? 5)
const server = await serve({})
const browser = await launch()
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const results = { first: [], repeat: [] }
for (let run = 0; run < runs; run++) {
    const context = await browser.newContext()
    const page = await context.newPage()
    for (const visit of ['first', 'repeat']) {
        const started = Date.now()
        if (visit === 'first') await page.goto(server.url)
        else await page.reload()
        await page.waitForFunction(() => document.getElementById('status').textContent === 'Your move')
        const ready = Date.now() - started
        const timing = await page.evaluate(() => {
            const navigation = performance.getEntriesByType('navigation')[0]
            const paint = performance.getEntriesByName('first-contentful-paint')[0]
            return { load: navigation.loadEventEnd, paint: paint?.startTime ?? NaN }
        })
        results[visit].push({ load: timing.load, paint: timing.paint, ready })
        if (visit === 'first') {
            await page.evaluate(async () => {
                await navigator.serviceWorker.ready
            })
        }
    }
    await context.close()
}
const gaps = []
{
    const context = await browser.newContext()
    const page = await context.newPage()
    await page.goto(server.url)
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Your move')
    await page.getByRole('tab', { name: 'Analyse' }).click()
    await page.getByRole('button', { name: 'Start engine' }).click()
    for (let run = 0; run < runs; run++) {
        gaps.push(await page.evaluate(() => new Promise((resolve) => {
            let last = performance.now()
            let longest = 0
            const started = last
            const frame = (now) => {
                longest = Math.max(longest, now - last)
                last = now
                if (now - started < 2000) requestAnimationFrame(frame)
                else resolve(longest)
            }
            requestAnimationFrame(frame)
        })))
    }
    await context.close()
}
for (const [visit, list] of Object.entries(results)) {
    const show = (key) => `${key} median ${median(list.map((r) => r[key])).toFixed(0)} ms (min ${Math.min(...list.map((r) => r[key])).toFixed(0)}, max ${Math.max(...list.map((r) => r[key])).toFixed(0)})`
    console.log(`${visit} visit, ${list.length} runs: ${show('load')}; first paint ${show('paint').replace('paint ', '')}; engine ready ${show('ready').replace('ready ', '')}`)
}
console.log(`while analysing, longest gap between frames over 2 s, ${runs} runs: median ${median(gaps).toFixed(0)} ms (max ${Math.max(...gaps).toFixed(0)})`)
await browser.close()
await server.close()
