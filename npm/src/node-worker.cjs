'use strict';
// The engine's worker thread in Node: the browser's worker script
// (kestrum-worker.js) run here as a script, with what it needs of Node handed to it.
// The script itself has no require(), so that bundlers take it as a browser's.
const { parentPort, workerData } = require('node:worker_threads');
const { readFileSync, promises: fs } = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const wasm = path.join(__dirname, 'kestrum.wasm');
globalThis.kestrumNodeHost = {
  args: workerData && Array.isArray(workerData.args) ? workerData.args : ['--standard-uci'],
  // Read off this thread: a file that never ends (a FIFO, a stuck mount) leaves the
  // thread free to be ended.
  wasm: fs.readFile(wasm)
    .then((bytes) => WebAssembly.compile(bytes))
    .catch((reason) => {
      throw new Error(`${wasm}: ${reason && reason.message ? reason.message : reason}`);
    }),
  post: (message) => parentPort.postMessage(message),
  listen: (receive) => parentPort.on('message', receive),
  later: (callback) => setImmediate(callback),
  exit: (status) => process.exit(status),
};
const script = path.join(__dirname, 'kestrum-worker.js');
vm.runInThisContext(readFileSync(script, 'utf8'), { filename: script });
