// Where the worker's start-up goes in Chromium (a benchmark, not a test): from
// new Worker to the worker's first line of script, to the glue loaded, to the
// wasm's response in, to it compiled and instantiated, to main, to "uciok".
// Milliseconds from new Worker, one line per page load, each in a new profile.
//
//   node bench/startup.mjs [RUNS]
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../test/page/serve.mjs';

const dist = fileURLToPath(new URL('../dist', import.meta.url));
// The worker's own marks, taken around the glue's steps and posted as objects.
const wrapper = `
const mark = (step) => postMessage({ step, at: performance.timeOrigin + performance.now() });
mark('workerStarted');
const streaming = WebAssembly.instantiateStreaming;
WebAssembly.instantiateStreaming = (response, imports) => {
  mark('wasmFetched');
  return streaming.call(WebAssembly, response, imports).then((result) => { mark('wasmInstantiated'); return result; });
};
var Module = { onRuntimeInitialized: () => mark('mainStarts') };
importScripts('/dist/kestrum-worker.js');
mark('glueLoaded');`;
const page = `<!doctype html><script>
const started = performance.timeOrigin + performance.now();
const worker = new Worker('/dist/startup-wrapper.js');
const marks = {};
worker.onmessage = (event) => {
  if (typeof event.data == 'object') marks[event.data.step] = event.data.at - started;
  else if (event.data == 'uciok') { marks.uciok = performance.timeOrigin + performance.now() - started; window.marks = marks; }
};
worker.postMessage('uci');
</script>`;
const types = { '.js': 'text/javascript', '.wasm': 'application/wasm' };

const server = createServer((request, response) => {
  const url = new URL(request.url, 'http://localhost');
  if (url.pathname === '/') return response.writeHead(200, { 'Content-Type': 'text/html' }).end(page);
  if (url.pathname === '/dist/startup-wrapper.js') return response.writeHead(200, { 'Content-Type': 'text/javascript' }).end(wrapper);
  const file = path.join(dist, path.basename(url.pathname));
  if (!url.pathname.startsWith('/dist/') || !existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' }).end(readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

const runs = Number(process.argv[2] ?? 5);
for (let i = 0; i < runs; i++) {
  const { page: tab, close } = await launchChromium();
  try {
    tab.on('pageerror', (error) => console.error(String(error)));
    await tab.goto(`http://127.0.0.1:${server.address().port}/`);
    await tab.waitForFunction(() => window.marks, null, { timeout: 60000 });
    const marks = await tab.evaluate(() => window.marks);
    console.log(Object.entries(marks).map(([step, ms]) => `${step} ${ms.toFixed(0)}`).join('  '));
  } finally {
    await close();
  }
}
server.close();
