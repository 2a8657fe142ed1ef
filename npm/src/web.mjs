// Starting the engine in a Web Worker, wherever its two files come from: browser.mjs
// finds them as a bundler placed them, inline.mjs carries them inside itself.
import { KestrumError, checkStart, openEngine } from './engine.mjs';

const NAME = 'kestrum';

// "HTTP 404 Not Found", or why the file could not be fetched at all.
async function fetchStatus(url) {
  try {
    const response = await fetch(url, { credentials: 'same-origin' });
    return `HTTP ${response.status}${response.statusText ? ` ${response.statusText}` : ''}`;
  } catch (error) {
    return error && error.message ? error.message : String(error);
  }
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

// A worker script on another origin (a CDN) cannot be started as it is: a worker of
// this page's own origin, made from a blob, loads it.
function workerFrom(url) {
  if (typeof location === 'undefined' || url.origin === location.origin) return new Worker(url, { name: NAME });
  const loader = `importScripts(${JSON.stringify(url.href)});`;
  return new Worker(URL.createObjectURL(new Blob([loader], { type: 'text/javascript' })), { name: NAME });
}

export function toUrl(name, value) {
  if (typeof value !== 'string' && !(value instanceof URL)) throw new KestrumError(`${name} must be a string or a URL`);
  try {
    return new URL(value, typeof location !== 'undefined' ? location.href : undefined);
  } catch {
    throw new KestrumError(`${name} is not a URL: ${JSON.stringify(String(value))}`);
  }
}

/**
 * Starts an engine in a worker. place: { worker: URL, or null with bundled(): the
 * worker made some other way (as a bundler placed it, its URL unknown here; from a
 * blob), named in messages as bundledName; wasm: URL, or null with wasmBytes(): a
 * promise of its bytes }. options as startEngine's, checked.
 */
export async function startWorker(options, place) {
  const { dialect, signal, timeout } = options;
  const wasmAt = place.wasm;
  const compiling = wasmAt
    ? compileWasm(wasmAt.href).then((module) => ({ module }))
    : place.wasmBytes().then((bytes) => WebAssembly.compile(bytes).then((module) => ({ module, bytes }), () => ({ bytes })));
  compiling.catch(() => {});
  const where = place.worker ? place.worker.href : place.bundledName ?? 'the URL the bundler gave it';
  let worker;
  try {
    worker = place.worker ? workerFrom(place.worker) : place.bundled();
  } catch (error) {
    throw new KestrumError(`could not start the engine's worker from ${where}: ${error.message}`);
  }
  let exited = false;
  let heard = false;
  let failed = false;
  const transport = {
    post: (line) => worker.postMessage(line),
    terminate: () => worker.terminate(),
  };
  const fail = (error) => {
    if (failed) return;
    failed = true;
    transport.onFail(error);
    worker.terminate();
  };
  worker.onmessage = (event) => {
    const { data } = event;
    heard = true;
    if (typeof data === 'string') return transport.onMessage(data);
    if (data && typeof data.error === 'string') {
      fail(new KestrumError(data.error));
    } else if (data && Number.isInteger(data.exit)) {
      exited = true;
      transport.onExit(data.exit);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (exited || failed) return;
    if (!heard) {
      // The script could not be fetched or did not run: the browser says which
      // only in its console, so its URL is asked again here for the HTTP status.
      const said = event.message ? `: ${event.message}` : '';
      if (!place.worker) return fail(new KestrumError(`could not load the engine's worker from ${where}${said}`));
      fetchStatus(place.worker.href).then((status) =>
        fail(new KestrumError(`could not load the engine's worker from ${where}: ${status}${said}`)));
      return;
    }
    transport.onCrash(new Error(event.message || 'the worker stopped'));
  };
  compiling.then(
    ({ module, bytes }) => {
      const setup = { kestrumSetup: true, args: dialect === 'standard' ? ['--standard-uci'] : [] };
      try {
        if (module) return worker.postMessage({ ...setup, module });
      } catch {
        // A browser that cannot send a module to a worker.
      }
      // Or this page may not compile it: the worker does, from its bytes or its URL.
      worker.postMessage(bytes ? { ...setup, wasmBytes: bytes } : { ...setup, wasmUrl: wasmAt.href });
    },
    (error) => fail(error),
  );
  return openEngine(transport, { dialect, signal, timeout });
}

export { checkStart };
