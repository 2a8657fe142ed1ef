// Debian's chromium, headless, through playwright-core (no browser download), and
// the page served by serve.mjs with or without cross-origin isolation.
import { after, before } from 'node:test'
import { mkdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { serve } from '../serve.mjs'
import { Driver } from './driver.js'

export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium'

// The tests' screenshots, for a person to look at.
export const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-artifacts')

export async function launch() {
    // playwright gives every launch a new, empty profile directory.
    return chromium.launch({
        executablePath: CHROMIUM,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    })
}

// A new page on `url`; `errors` gathers console errors, uncaught exceptions and
// requests that left this machine or failed, `warnings` the console's warnings.
// The dark theme unless colorScheme says otherwise (the page follows the system's).
// setUp(context, page) runs before the page is opened (routes, init scripts).
export async function openPage(browser, url, { width = 1280, height = 800, colorScheme = 'dark', deviceScaleFactor = 1,
    hasTouch = false, isMobile = false, setUp = null } = {}) {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor, colorScheme, hasTouch, isMobile })
    const page = await context.newPage()
    const errors = []
    const warnings = []
    page.on('console', (message) => {
        if (message.type() === 'error') errors.push(`console: ${message.text()}`)
        if (message.type() === 'warning') warnings.push(message.text())
    })
    page.on('pageerror', (error) => errors.push(`exception: ${error.message} ${process.env.STACK ? error.stack : ''}`))
    context.on('request', (request) => {
        const target = new URL(request.url())
        if (!['127.0.0.1', 'localhost'].includes(target.hostname) && !['blob:', 'data:', 'file:'].includes(target.protocol)) {
            errors.push(`request off this machine: ${request.url()}`)
        }
    })
    page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()} ${request.failure()?.errorText}`))
    if (setUp) await setUp(context, page)
    await page.goto(url)
    return { context, page, errors, warnings }
}

// A server and a browser for the tests of the describe block (or file) that calls
// this, closed after them. open() opens a page with openPage's options, and `url`
// for another address; its Driver waits for the engine unless `ready` is false.
export function pageSession({ isolated = false } = {}) {
    const session = { server: null, browser: null }
    before(async () => {
        mkdirSync(ARTIFACTS, { recursive: true })
        session.server = await serve({ isolated })
        session.browser = await launch()
    })
    after(async () => {
        await session.browser?.close()
        await session.server?.close()
    })
    session.open = async ({ url = session.server.url, ready = true, ...options } = {}) => {
        const opened = await openPage(session.browser, url, options)
        const driver = new Driver(opened.page)
        if (ready) await driver.ready()
        return { ...opened, driver }
    }
    return session
}

export { serve }
