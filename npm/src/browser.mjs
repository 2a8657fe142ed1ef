// Kestrum in a browser: the engine runs in a Web Worker, which needs no special
// headers (no SharedArrayBuffer).
import { Engine, KestrumError } from './engine.mjs';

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
  const worker = new Worker(url);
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
  const engine = new Engine(transport);
  try {
    await engine.handshake();
  } catch (error) {
    worker.terminate();
    throw error;
  }
  return engine;
}
