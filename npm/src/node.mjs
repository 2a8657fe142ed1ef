// Kestrum in Node: the engine runs in a worker thread.
import { Worker } from 'node:worker_threads';
import { fileURLToPath } from 'node:url';
import { KestrumError, checkStart, openEngine } from './engine.mjs';

export { Analysis, Engine, KestrumError, parseInfo, parseOption } from './engine.mjs';

/**
 * Starts an engine in a worker thread; resolves once it has answered "uci" and
 * "isready". options.dialect: "standard" (the default) or "default", the engine's
 * own dialect, for raw lines only; signal, timeout (ms, default 30000).
 */
export async function startEngine(options = {}) {
  const { dialect, signal, timeout } = checkStart(options, []);
  const file = fileURLToPath(new URL('./node-worker.cjs', import.meta.url));
  const worker = new Worker(file, { workerData: { args: dialect === 'standard' ? ['--standard-uci'] : [] } });
  const transport = {
    post: (line) => worker.postMessage(line),
    terminate: () => worker.terminate(),
    hold: (active) => (active ? worker.ref() : worker.unref()),
  };
  worker.on('message', (message) => {
    if (typeof message === 'string') transport.onMessage(message);
    else if (message && typeof message.error === 'string') {
      transport.onFail(new KestrumError(message.error));
      worker.terminate();
    }
  });
  worker.on('error', (error) => transport.onCrash(error));
  worker.on('exit', (code) => transport.onExit(code));
  return openEngine(transport, { dialect, signal, timeout });
}
