// Draws the page's PNG icons from src/icons/icon.svg with Debian's chromium, once;
// the PNGs are kept in the repository.   node scripts/make-icons.mjs
import { chromium } from 'playwright-core'
import { readFileSync } from 'node:fs'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'

const icons = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'icons')
const svg = readFileSync(join(icons, 'icon.svg'), 'utf8')
const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
})
const page = await browser.newPage()
for (const [name, size, radius] of [['icon-192.png', 192, 0.18], ['icon-512.png', 512, 0.18], ['icon-maskable-512.png', 512, 0]]) {
    await page.setViewportSize({ width: size, height: size })
    await page.setContent(`<body style="margin:0;background:transparent">` +
        `<div style="width:${size}px;height:${size}px;border-radius:${radius * size}px;overflow:hidden">` +
        svg.replace('<svg ', `<svg width="${size}" height="${size}" `) + '</div></body>')
    await page.screenshot({ path: join(icons, name), omitBackground: true })
}
await browser.close()
