'use strict';
// Pairs of games through the referee (tests/e2e/referee.js): theta+ is side A,
// theta- side B, the same opening once with each colour. Each slot has its own
// worker process, as the referee's own concurrency does, so that one game's
// move checking never delays another game's clock.

const { fork } = require('node:child_process');
const path = require('node:path');

const WORKER = path.join(__dirname, 'pair-worker.js');

// engine: a tuning build; openingFens: the start positions; options: [name,
// value] pairs both sides get (Hash, ...) before their own constants.
function makeRefereePlayer({ engine, engineArgs = ['--standard-uci'], tc, openingFens, options = [],
                             protocol = 'standard', maxPlies = 400, concurrency = 1 }) {
  const idle = [];
  const all = new Set();
  const waiting = [];
  let nextId = 0;
  const pending = new Map();

  const spawnWorker = () => {
    const child = fork(WORKER, [], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
    all.add(child);
    child.on('message', (msg) => {
      const job = pending.get(msg.id);
      if (!job) return;
      pending.delete(msg.id);
      release(child);
      if (msg.type === 'done') job.resolve(msg.outcome);
      else job.reject(new Error(msg.error));
    });
    child.on('exit', (code, signal) => {
      all.delete(child);
      for (const [id, job] of pending) {
        if (job.child === child) {
          pending.delete(id);
          job.reject(new Error(`pair worker died (code ${code}, signal ${signal})`));
        }
      }
    });
    return child;
  };
  const release = (child) => {
    const w = waiting.shift();
    if (w) w(child);
    else idle.push(child);
  };
  const acquire = () => {
    if (idle.length) return Promise.resolve(idle.pop());
    if (all.size < concurrency) return Promise.resolve(spawnWorker());
    return new Promise((resolve) => waiting.push(resolve));
  };

  const playPair = async ({ k, plus, minus, openingIndex }) => {
    const child = await acquire();
    const id = nextId++;
    const opts = {
      engine, engineArgs, engineB: engine, engineBArgs: engineArgs, protocol,
      tc, games: 2, concurrency: 1, seed: k + 1, maxPlies,
      openingFens: [openingFens[openingIndex % openingFens.length]],
      options,
      optionsA: Object.entries(plus).map(([n, v]) => [n, String(v)]),
      optionsB: Object.entries(minus).map(([n, v]) => [n, String(v)]),
    };
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, child });
      child.send({ type: 'pair', id, opts });
    });
  };

  const close = () => {
    for (const child of all) child.kill('SIGTERM');
  };
  return { playPair, close };
}

module.exports = { makeRefereePlayer };
