// Kestrum in a browser: the engine runs in a Web Worker, which needs no special
// headers (no SharedArrayBuffer).
import { KestrumError, checkStart } from './engine.mjs';
import { startWorker, toUrl } from './web.mjs';

export { Analysis, Engine, KestrumError, parseInfo, parseOption } from './engine.mjs';

// The script that ran this module, for bundles that leave import.meta.url empty
// (esbuild's default format): the package's files are then looked for beside it.
const script = typeof document !== 'undefined' && document.currentScript ? document.currentScript.src : null;

// Where the worker and the wasm are. Both are written as new URL('./file',
// import.meta.url), the form that Vite and webpack look for: they emit the files
// and put their URLs here. Vite's dev server serves this module pre-bundled from
// node_modules/.vite/deps/, without the files: they are taken from the package's
// own folder, which it serves too. worker null: the bundled worker below.
function packageFiles() {
  let wasm = null;
  try {
    wasm = new URL('./kestrum.wasm', import.meta.url);
  } catch {
    // import.meta.url is empty here.
  }
  if (wasm && !/\/\.vite\/deps\//.test(wasm.pathname)) return { wasm, worker: null };
  // node_modules/.vite/deps/ to node_modules/kestrum/dist/
  const folder = wasm ? new URL('../../kestrum/dist/', wasm) : script;
  if (!folder) return null;
  return { wasm: new URL('kestrum.wasm', folder), worker: new URL('kestrum-worker.js', folder) };
}

function bundledWorker() {
  return new Worker(new URL('./kestrum-worker.js', import.meta.url), { name: 'kestrum' });
}

// This module as the package ships it, served by a host or a CDN (not a bundle):
// the worker's URL is then known, for a worker on another origin and for messages.
function servedAsIs() {
  try {
    const own = new URL(import.meta.url);
    return /^https?:$/.test(own.protocol) && own.pathname.endsWith('/browser.mjs') ? own : null;
  } catch {
    return null;
  }
}

/**
 * Starts an engine in a Web Worker; resolves once it has answered "uci" and
 * "isready". options.dialect: "standard" (the default) or "default", the engine's
 * own dialect, for raw lines only. options.workerUrl, options.wasmUrl: where
 * kestrum-worker.js and kestrum.wasm are served, for builds that do not emit them
 * (by default found as the bundler placed them, or beside this module; the wasm
 * beside the worker when only workerUrl is given). signal, timeout (ms, default 30000).
 */
export async function startEngine(options = {}) {
  options = checkStart(options, ['workerUrl', 'wasmUrl']);
  const { workerUrl, wasmUrl } = options;
  const found = workerUrl === undefined || wasmUrl === undefined ? packageFiles() : null;
  const own = servedAsIs();
  // Its name is built here so that no bundler takes this for a second file to emit.
  const workerAt = workerUrl !== undefined ? toUrl('workerUrl', workerUrl)
    : found?.worker ?? (own ? new URL(['kestrum-worker', 'js'].join('.'), own) : null);
  const wasmAt = wasmUrl !== undefined ? toUrl('wasmUrl', wasmUrl)
    : workerUrl !== undefined ? new URL('kestrum.wasm', workerAt) : found ? found.wasm : null;
  if (!wasmAt || (!workerAt && !found))
    throw new KestrumError('cannot tell where kestrum-worker.js and kestrum.wasm are (import.meta.url is empty in ' +
      'this bundle): pass startEngine({ workerUrl, wasmUrl }), import kestrum/inline, or bundle as an ES module');
  // A browser takes a while to start a worker (about 100 ms in Chromium): the wasm
  // is fetched and compiled meanwhile, and handed to it.
  return startWorker(options, { worker: workerAt, bundled: bundledWorker, wasm: wasmAt });
}
