// Before the tests: what they need and a fresh clone lacks, said plainly.
import { existsSync } from 'node:fs';

const here = (file) => new URL(`../${file}`, import.meta.url);
const missing = [];
if (!existsSync(here('dist/kestrum.wasm')))
  missing.push('the wasm build: cmake --preset wasm && cmake --build --preset wasm (at the top of the repository)');
if (!existsSync(here('node_modules/playwright-core/package.json'))) missing.push('the test dependencies: npm ci (in this folder)');
if (missing.length) {
  console.error(`The package's tests need ${missing.join(', and ')}.`);
  process.exit(1);
}
