// The check page (index.html, or /blank) and the built package (dist/) on a local HTTP server,
// optionally with the cross-origin isolation headers (or the wasm under another
// MIME type, as a server that does not know it sends it; or the header by which a
// CDN lets pages of other origins load its files), opened in Debian's Chromium
// through playwright-core with a new, empty profile. Anything under /hang/ is
// never answered.
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = fileURLToPath(new URL('../..', import.meta.url));
export const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm' };

export function serve(isolated, { wasmType = 'application/wasm', cors = false } = {}) {
  const requests = new Map();
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    requests.set(url.pathname, (requests.get(url.pathname) ?? 0) + 1);
    if (url.pathname.startsWith('/hang/')) return;
    if (url.pathname === '/favicon.ico') return response.writeHead(204).end();
    if (url.pathname === '/blank') return response.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>blank</title>');
    const file = url.pathname === '/' ? path.join(root, 'test/page/index.html')
      : url.pathname.startsWith('/dist/') ? path.join(root, 'dist', path.basename(url.pathname)) : null;
    if (!file || !existsSync(file)) {
      response.writeHead(404, cors ? { 'Access-Control-Allow-Origin': '*' } : {}).end();
      return;
    }
    const headers = { 'Content-Type': file.endsWith('.wasm') ? wasmType : types[path.extname(file)] || 'application/octet-stream' };
    if (cors) headers['Access-Control-Allow-Origin'] = '*';
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    response.writeHead(200, headers).end(readFileSync(file));
  });
  server.requests = requests;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A folder as a static host serves it (index.html for "/"), with the MIME types
// that hosts send; requests counts each path asked for.
export function serveFolder(folder) {
  const requests = new Map();
  const server = createServer((request, response) => {
    const { pathname } = new URL(request.url, 'http://localhost');
    requests.set(pathname, (requests.get(pathname) ?? 0) + 1);
    const file = path.join(folder, decodeURIComponent(pathname === '/' ? '/index.html' : pathname));
    if (!file.startsWith(folder) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = { ...types, '.css': 'text/css', '.map': 'application/json' }[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type }).end(readFileSync(file));
  });
  server.requests = requests;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Debian's Chromium, headless, with a new, empty profile; close() ends it and removes the profile.
export async function launchChromium() {
  const profile = mkdtempSync(path.join(tmpdir(), 'kestrum-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const page = context.pages()[0] || (await context.newPage());
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { page, close };
}

// Loads the page and returns it with the errors it throws; close() ends browser and server.
export async function openPage(server) {
  const browser = await launchChromium();
  const { page } = browser;
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.kestrumResult, null, { timeout: 60000 });
  const close = async () => {
    await browser.close();
    server.close();
  };
  return { page, problems, close };
}
