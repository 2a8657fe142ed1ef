// Kestrum in Node: the engine runs in a worker thread.
import { Worker } from 'node:worker_threads';
import { fileURLToPath } from 'node:url';
import { Engine, KestrumError } from './engine.mjs';

export { Engine, KestrumError, parseInfo } from './engine.mjs';

/**
 * Starts an engine in a worker thread; resolves once it has answered "uci" and
 * "isready". options.dialect: "standard" (the default) or "default", the engine's
 * own dialect, for raw lines only.
 */
export async function startEngine(options = {}) {
  const dialect = options.dialect ?? 'standard';
  if (dialect !== 'standard' && dialect !== 'default')
    throw new KestrumError(`dialect must be "standard" or "default", not ${JSON.stringify(dialect)}`);
  const file = fileURLToPath(new URL('./kestrum-worker.js', import.meta.url));
  const worker = new Worker(file, { workerData: { args: dialect === 'standard' ? ['--standard-uci'] : [] } });
  const transport = {
    post: (line) => worker.postMessage(line),
    terminate: () => worker.terminate(),
  };
  worker.on('message', (message) => {
    if (typeof message === 'string') transport.onMessage(message);
  });
  worker.on('error', (error) => transport.onCrash(error));
  worker.on('exit', (code) => transport.onExit(code));
  const engine = new Engine(transport);
  try {
    await engine.handshake();
  } catch (error) {
    worker.terminate();
    throw error;
  }
  return engine;
}
