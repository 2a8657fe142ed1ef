// Kestrum in a browser with its worker and its wasm inside this module: no file to
// emit, copy or serve beside a bundle (Rollup with no plugin for assets, a bundler
// that does not follow new URL(), a page that loads the package from a CDN). The
// worker starts from a blob; the wasm is kept gzipped, so the download is about
// that of the two files. scripts/build.mjs puts them in place of the two strings.
import { KestrumError, checkStart } from './engine.mjs';
import { startWorker, toUrl } from './web.mjs';

export { Analysis, Engine, KestrumError, parseInfo, parseOption } from './engine.mjs';

const WORKER = '@KESTRUM_WORKER@';
const WASM_GZIP_BASE64 = '@KESTRUM_WASM@';

async function wasmBytes() {
  try {
    const binary = atob(WASM_GZIP_BASE64);
    const packed = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) packed[i] = binary.charCodeAt(i);
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return await new Response(stream).arrayBuffer();
  } catch (error) {
    throw new KestrumError(`could not unpack the engine's wasm: ${error && error.message ? error.message : error}`);
  }
}

function blobWorker() {
  return new Worker(URL.createObjectURL(new Blob([WORKER], { type: 'text/javascript' })), { name: 'kestrum' });
}

/**
 * Starts an engine in a Web Worker, as browser.mjs does, from the copies inside
 * this module (options.workerUrl and options.wasmUrl, if given, are used instead).
 */
export async function startEngine(options = {}) {
  options = checkStart(options, ['workerUrl', 'wasmUrl']);
  const { workerUrl, wasmUrl } = options;
  const workerAt = workerUrl !== undefined ? toUrl('workerUrl', workerUrl) : null;
  const wasmAt = wasmUrl !== undefined ? toUrl('wasmUrl', wasmUrl) : null;
  const place = { worker: workerAt, bundled: blobWorker, bundledName: 'a blob (kestrum/inline)', wasm: wasmAt, wasmBytes };
  return startWorker(options, place);
}
