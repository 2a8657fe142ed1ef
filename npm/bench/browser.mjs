// The worker's times in Chromium, over several page loads (a benchmark, not a test):
// new Worker to "uciok" arriving on the page, "isready" to "readyok" during a
// search, "stop" to "bestmove", and the package's startEngine (from its call to its
// "readyok"). Medians, minimum and maximum in milliseconds.
//
//   node bench/browser.mjs [RUNS] [--isolated]
import { openPage, serve } from '../test/page/serve.mjs';

const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 7);
const isolated = process.argv.includes('--isolated');
const figures = { uciokMs: [], readyokMs: [], stopMs: [], startEngineMs: [] };
for (let i = 0; i < runs; i++) {
  const { page, close } = await openPage(await serve(isolated));
  const result = await page.evaluate(() => window.kestrumResult);
  await close();
  if (result.error) throw new Error(result.error);
  for (const key of Object.keys(figures)) figures[key].push(result[key]);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`${runs} page loads, ${isolated ? 'with' : 'without'} COOP/COEP`);
for (const [key, values] of Object.entries(figures))
  console.log(`${key.padEnd(13)} median ${median(values).toFixed(1)}  min ${Math.min(...values).toFixed(1)}  max ${Math.max(...values).toFixed(1)}`);
