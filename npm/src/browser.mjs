// Kestrum in a browser: the engine runs in a Web Worker, which needs no special
// headers (no SharedArrayBuffer).
import { KestrumError, openEngine } from './engine.mjs';

export { Engine, KestrumError, parseInfo } from './engine.mjs';

/**
 * Starts an engine in a Web Worker; resolves once it has answered "uci" and
 * "isready". options.workerUrl: where kestrum-worker.js is served (by default
 * beside this module; kestrum.wasm must sit beside it). options.dialect:
 * "standard" (the default) or "default", the engine's own dialect, for raw lines only.
 */
export async function startEngine(options = {}) {
  const url = new URL(options.workerUrl ?? './kestrum-worker.js', import.meta.url);
  if ((options.dialect ?? 'standard') === 'default') url.searchParams.set('dialect', 'default');
  else if (options.dialect !== undefined && options.dialect !== 'standard')
    throw new KestrumError(`dialect must be "standard" or "default", not ${JSON.stringify(options.dialect)}`);
  // A browser takes a while to start a worker (about 100 ms in Chromium): the wasm
  // is fetched and compiled here meanwhile, and handed to it. Should that fail (a
  // content security policy that forbids compiling here, say), the worker loads
  // it itself, as when started alone.
  const compiling = WebAssembly.compileStreaming(fetch(new URL('kestrum.wasm', url), { credentials: 'same-origin' }))
    .catch(() => null);
  url.searchParams.set('module', 'posted');
  const worker = new Worker(url);
  compiling.then((module) => {
    try {
      if (module) return worker.postMessage(module);
    } catch {
      // A browser that cannot send a module to a worker.
    }
    worker.postMessage({ compileWasm: true });
  });
  const transport = {
    post: (line) => worker.postMessage(line),
    terminate: () => worker.terminate(),
  };
  worker.onmessage = (event) => {
    if (typeof event.data === 'string') transport.onMessage(event.data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    transport.onCrash(new Error(event.message || 'the worker could not be loaded'));
  };
  return openEngine(transport);
}

