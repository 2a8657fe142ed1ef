// How long the page takes to load from a local server, in Debian's chromium: to
// the load event, to the first drawn board, and to the engine's first answer
// ("Your move"). First visits (empty cache) and repeat visits (service worker).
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
for (const [visit, list] of Object.entries(results)) {
    const show = (key) => `${key} median ${median(list.map((r) => r[key])).toFixed(0)} ms (min ${Math.min(...list.map((r) => r[key])).toFixed(0)}, max ${Math.max(...list.map((r) => r[key])).toFixed(0)})`
    console.log(`${visit} visit, ${list.length} runs: ${show('load')}; first paint ${show('paint').replace('paint ', '')}; engine ready ${show('ready').replace('ready ', '')}`)
}
await browser.close()
await server.close()
