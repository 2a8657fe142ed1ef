// Debian's chromium, headless, through playwright-core (no browser download), and
// the page served by serve.mjs with or without cross-origin isolation.
import { chromium } from 'playwright-core'
import { serve } from '../serve.mjs'

export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium'

export async function launch() {
    // playwright gives every launch a new, empty profile directory.
    return chromium.launch({
        executablePath: CHROMIUM,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    })
}

// A new page on `url`; `errors` gathers console errors, uncaught exceptions and
// requests that left this machine or failed.
// The dark theme unless colorScheme says otherwise (the page follows the system's).
export async function openPage(browser, url, { width = 1280, height = 800, colorScheme = 'dark' } = {}) {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1, colorScheme })
    const page = await context.newPage()
    const errors = []
    page.on('console', (message) => {
        if (message.type() === 'error') errors.push(`console: ${message.text()}`)
    })
    page.on('pageerror', (error) => errors.push(`exception: ${error.message} ${process.env.STACK ? error.stack : ''}`))
    context.on('request', (request) => {
        const target = new URL(request.url())
        if (!['127.0.0.1', 'localhost'].includes(target.hostname) && !['blob:', 'data:'].includes(target.protocol)) {
            errors.push(`request off this machine: ${request.url()}`)
        }
    })
    page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()} ${request.failure()?.errorText}`))
    await page.goto(url)
    return { context, page, errors }
}

export { serve }
