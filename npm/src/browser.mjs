// Kestrum in a browser: the engine runs in a Web Worker, which needs no special
// headers (no SharedArrayBuffer).
import { KestrumError, checkStart, openEngine } from './engine.mjs';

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

// One fetch of the wasm, compiled as it streams in when it comes as
// application/wasm, from its bytes otherwise. Resolves with the module, or null
// when this page may not compile it (a content security policy, say): the worker
// then tries. A file that cannot be fetched is a KestrumError naming its URL.
async function compileWasm(url) {
  const failure = (why) => new KestrumError(`could not load the engine's wasm: ${url}: ${why}`);
  let response;
  try {
    response = await fetch(url, { credentials: 'same-origin' });
  } catch (error) {
    throw failure(error && error.message ? error.message : error);
  }
  if (!response.ok) throw failure(`HTTP ${response.status}${response.statusText ? ` ${response.statusText}` : ''}`);
  const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
  try {
    return await (type === 'application/wasm'
      ? WebAssembly.compileStreaming(response)
      : WebAssembly.compile(await response.arrayBuffer()));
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
  const { dialect, workerUrl, wasmUrl, signal, timeout } = checkStart(options, ['workerUrl', 'wasmUrl']);
  const base = typeof location !== 'undefined' ? location.href : undefined;
  const toUrl = (name, value) => {
    if (typeof value !== 'string' && !(value instanceof URL)) throw new KestrumError(`${name} must be a string or a URL`);
    try {
      return new URL(value, base);
    } catch {
      throw new KestrumError(`${name} is not a URL: ${JSON.stringify(String(value))}`);
    }
  };
  const found = workerUrl === undefined || wasmUrl === undefined ? packageFiles() : null;
  const workerAt = workerUrl !== undefined ? toUrl('workerUrl', workerUrl) : found ? found.worker : null;
  const wasmAt = wasmUrl !== undefined ? toUrl('wasmUrl', wasmUrl)
    : workerUrl !== undefined ? new URL('kestrum.wasm', workerAt) : found ? found.wasm : null;
  if (!wasmAt || (!workerAt && !found))
    throw new KestrumError('cannot tell where kestrum-worker.js and kestrum.wasm are (import.meta.url is empty in ' +
      'this bundle): pass startEngine({ workerUrl, wasmUrl }), or bundle as an ES module');

  // A browser takes a while to start a worker (about 100 ms in Chromium): the wasm
  // is fetched and compiled here meanwhile, and handed to it.
  const compiling = compileWasm(wasmAt.href);
  compiling.catch(() => {});
  let worker;
  try {
    worker = workerAt ? new Worker(workerAt, { name: 'kestrum' }) : bundledWorker();
  } catch (error) {
    throw new KestrumError(`could not start the engine's worker from ${workerAt ?? 'its bundled URL'}: ${error.message}`);
  }
  let exited = false;
  let heard = false;
  const transport = {
    post: (line) => worker.postMessage(line),
    terminate: () => worker.terminate(),
  };
  worker.onmessage = (event) => {
    const { data } = event;
    heard = true;
    if (typeof data === 'string') return transport.onMessage(data);
    if (data && typeof data.error === 'string') {
      transport.onFail(new KestrumError(data.error));
      worker.terminate();
    } else if (data && Number.isInteger(data.exit)) {
      exited = true;
      transport.onExit(data.exit);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (exited) return;
    if (!heard && !event.message) {
      // A script that cannot be fetched or run gives no message of its own.
      transport.onFail(new KestrumError(`could not load the engine's worker from ${workerAt ?? 'the URL the bundler gave it'}`));
      worker.terminate();
      return;
    }
    transport.onCrash(new Error(event.message || 'the worker stopped'));
  };
  compiling.then(
    (module) => {
      const setup = { kestrumSetup: true, args: dialect === 'standard' ? ['--standard-uci'] : [] };
      try {
        if (module) return worker.postMessage({ ...setup, module });
      } catch {
        // A browser that cannot send a module to a worker.
      }
      worker.postMessage({ ...setup, wasmUrl: wasmAt.href });
    },
    (error) => {
      transport.onFail(error);
      worker.terminate();
    },
  );
  return openEngine(transport, { signal, timeout });
}
