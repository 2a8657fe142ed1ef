// Where the worker's start-up goes in Chromium (a benchmark, not a test). Each page
// load, in a new browser with a new profile, takes the times from new Worker (on
// the page) to the worker's first line of script, to the wasm's fetch and response,
// to it compiled and instantiated, to main, and to "uciok" arriving on the page;
// with --api, from the page's call of startEngine (which compiles the wasm while
// the worker starts) to "uciok" and to "readyok". The marks are taken by a few
// lines put in front of the worker's own script, in the same response.
//
// Given several builds' dist folders, the loads alternate between them (on a busy
// machine only a side-by-side comparison means anything); medians and minima last.
// With --warm the loads share one browser, as a visitor's tab does, each in a new
// tab after one uncounted load; nothing is cached between loads (no-store).
//
//   node bench/startup.mjs [RUNS] [--api] [--warm] [DIST ...]
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../test/page/serve.mjs';

const args = process.argv.slice(2);
const runs = Number(args.find((a) => /^\d+$/.test(a)) ?? 5);
const api = args.includes('--api');
const warm = args.includes('--warm');
const named = args.filter((a) => !/^\d+$/.test(a) && !a.startsWith('--'));
const dists = named.length > 0 ? named.map((d) => path.resolve(d)) : [fileURLToPath(new URL('../dist', import.meta.url))];

const marks = `var kestrumMark = function (step) {
  postMessage({ step: step, at: performance.timeOrigin + performance.now() });
};
kestrumMark('workerStarted');
(function () {
  var fetch = self.fetch;
  self.fetch = function () {
    kestrumMark('wasmFetch');
    return fetch.apply(self, arguments).then(function (response) { kestrumMark('wasmResponse'); return response; });
  };
  ['compileStreaming', 'instantiateStreaming', 'compile', 'instantiate'].forEach(function (name) {
    var original = WebAssembly[name];
    WebAssembly[name] = function () {
      return original.apply(WebAssembly, arguments).then(function (result) {
        kestrumMark(name.indexOf('compile') == 0 ? 'wasmCompiled' : 'wasmInstantiated');
        return result;
      });
    };
  });
})();
var Module = { onRuntimeInitialized: function () { kestrumMark('mainStarts'); } };
`;
// The page takes its own marks: the worker's come as objects, on the same clock.
const record = `const marks = {};
const now = () => performance.timeOrigin + performance.now();
const listen = (worker) => worker.addEventListener('message', (event) => {
  if (event.data && event.data.step) marks[event.data.step] ??= event.data.at - started;
  else if (event.data == 'uciok') marks.uciok = now() - started;
  else if (typeof event.data == 'string') marks.firstLine ??= now() - started;
});`;
const rawPage = (dist) => `<!doctype html><script type="module">
${record}
const started = now();
const worker = new Worker('/${dist}/kestrum-worker.js');
listen(worker);
worker.addEventListener('message', (event) => { if (event.data == 'uciok') window.marks = marks; });
worker.postMessage('uci');
</script>`;
const apiPage = (dist) => `<!doctype html><script type="module">
${record}
const { startEngine } = await import('/${dist}/browser.mjs');
const PageWorker = Worker;
window.Worker = class extends PageWorker {
  constructor(...args) {
    super(...args);
    marks.newWorker = now() - started;
    listen(this);
  }
};
const started = now();
await startEngine();
marks.readyok = now() - started;
window.marks = marks;
</script>`;
const types = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm' };

const server = createServer((request, response) => {
  const url = new URL(request.url, 'http://localhost');
  const [, index, name] = /^\/(\d+)\/(.*)$/.exec(url.pathname) ?? [];
  if (index === undefined || !dists[index]) return response.writeHead(404).end();
  if (name === '') return response.writeHead(200, { 'Content-Type': 'text/html' }).end((api ? apiPage : rawPage)(index));
  const file = path.join(dists[index], path.basename(name));
  if (!existsSync(file)) return response.writeHead(404).end();
  const body = name === 'kestrum-worker.js' ? marks + readFileSync(file, 'utf8') : readFileSync(file);
  response.writeHead(200, {
    'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-store',
  }).end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

const loads = dists.map(() => []);
const shared = warm ? await launchChromium() : null;
for (let i = warm ? -1 : 0; i < runs; i++) {
  // Alternating, and in turn first: no build always follows the same one.
  const order = dists.map((_, d) => (d + runs + i) % dists.length);
  for (const d of order) {
    const { page: tab, close } = shared
      ? await shared.page.context().newPage().then((page) => ({ page, close: () => page.close() }))
      : await launchChromium();
    try {
      tab.on('pageerror', (error) => console.error(String(error)));
      await tab.goto(`http://127.0.0.1:${server.address().port}/${d}/`);
      await tab.waitForFunction(() => window.marks, null, { timeout: 60000 });
      const times = await tab.evaluate(() => window.marks);
      if (i < 0) continue;
      loads[d].push(times);
      const steps = Object.entries(times).sort((a, b) => a[1] - b[1]);
      console.log(`${dists.length > 1 ? `[${d}] ` : ''}${steps.map(([step, ms]) => `${step} ${ms.toFixed(0)}`).join('  ')}`);
    } finally {
      await close();
    }
  }
}
if (shared) await shared.close();
server.close();

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
console.log(`\n${runs} page loads each${warm ? ' in one browser' : ''}, ms from ${api ? 'startEngine' : 'new Worker'}: median (min)`);
dists.forEach((dist, d) => {
  const steps = [...new Set(loads[d].flatMap(Object.keys))];
  const at = (step) => loads[d].map((times) => times[step]).filter((ms) => ms !== undefined);
  steps.sort((a, b) => median(at(a)) - median(at(b)));
  console.log(`${dists.length > 1 ? `[${d}] ${dist}\n    ` : ''}${steps.map((step) =>
    `${step} ${median(at(step)).toFixed(0)} (${Math.min(...at(step)).toFixed(0)})`).join('  ')}`);
});
