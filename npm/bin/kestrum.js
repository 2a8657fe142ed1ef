#!/usr/bin/env node
// The engine on standard input and output, run as WebAssembly in a worker thread:
// the same commands and arguments as the native program (kestrum --help). Started
// as kestrum-uci it speaks standard UCI with no arguments, as the native one does.
'use strict';

const path = require('node:path');
const readline = require('node:readline');
const v8 = require('node:v8');
const { Worker } = require('node:worker_threads');

// The whole engine compiled optimised before it starts, not first in V8's quick
// tier: the first moves of a game under a clock are searched at full speed.
v8.setFlagsFromString('--no-wasm-dynamic-tiering');

// Loaded by kestrum-uci.js (or run under that name): the standard dialect by default.
const standardByName = [process.argv[1], require.main && require.main.filename]
  .some((file) => file && path.basename(file).replace(/\.js$/, '') === 'kestrum-uci');
let args = process.argv.slice(2);
if (args.length === 0 && standardByName) args = ['--standard-uci'];

const worker = new Worker(path.join(__dirname, '..', 'dist', 'node-worker.cjs'), {
  workerData: { args },
  // The engine's output goes through its messages alone.
  stdout: true,
  stderr: true,
});

function write(stream, text) {
  try {
    stream.write(text + '\n');
  } catch {
    // A reader that is gone loses the line, as with the native program.
  }
}
process.stdout.on('error', () => {});

worker.on('message', (message) => {
  if (typeof message === 'string') write(process.stdout, message);
  else if (message && typeof message.stderr === 'string') write(process.stderr, message.stderr);
});
worker.on('error', (error) => {
  write(process.stderr, `kestrum: the engine crashed: ${error && error.message ? error.message : error}`);
  process.exit(70);
});
worker.on('exit', (code) => process.exit(code));

const input = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
input.on('line', (line) => worker.postMessage(line));
// The native engine keeps a last line without its line feed in the standard
// dialect; readline hands it over as a line, so the end comes after it.
input.on('close', () => worker.postMessage({ end: true }));
