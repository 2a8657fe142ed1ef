#!/usr/bin/env node
'use strict';
// One standard-UCI session against an engine command, each answer checked with
// chess.js: the handshake, go movetime, go infinite + stop, quit while the input
// stays open, and the input closed during a search. Made for builds that run
// through an emulator or a wrapper (wine, qemu), where the C++ tests cannot go.
//
//   node tests/e2e/uci-session.js [--crlf] -- COMMAND [ARG ...]
//
// --crlf ends every line sent with CR LF, as Windows interfaces do.
// Prints one line per check and the tally; exits 1 when a check failed.

const { spawn } = require('node:child_process');
const K = require('./lib/client-kit');

// Hang guard: a reply that takes longer is missing. Generous, for emulators.
const GUARD_MS = 30000;

const KIWIPETE = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
const STRICT_BESTMOVE = /^bestmove ([a-h][1-8][a-h][1-8][qrbn]?)(?: ponder ([a-h][1-8][a-h][1-8][qrbn]?))?$/;

function parseArgs(argv) {
  const at = argv.indexOf('--');
  const flags = at < 0 ? [] : argv.slice(0, at);
  const command = at < 0 ? argv : argv.slice(at + 1);
  if (command.length === 0 || flags.some((f) => f !== '--crlf')) {
    console.error('usage: uci-session.js [--crlf] -- COMMAND [ARG ...]');
    process.exit(2);
  }
  return { crlf: flags.includes('--crlf'), command };
}

class Session {
  constructor(command, crlf) {
    this.crlf = crlf;
    this.proc = K.track(spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'pipe'] }));
    this.proc.stdin.on('error', () => {});
    this.out = K.lineTap(this.proc.stdout);
    this.err = K.lineTap(this.proc.stderr);
    this.exited = new Promise((resolve) => this.proc.on('exit', (code, signal) => resolve({ code, signal })));
    // After the exit, once what the process wrote has been read.
    this.closed = new Promise((resolve) => this.proc.on('close', resolve));
  }

  send(line) { this.proc.stdin.write(line + (this.crlf ? '\r\n' : '\n')); }

  // Resolves with the index of the first line from `from` on that matches re.
  async waitFor(re, from, what) {
    const deadline = Date.now() + GUARD_MS;
    for (;;) {
      const i = this.out.lines.findIndex((l, k) => k >= from && re.test(l));
      if (i >= 0) return i;
      if (this.proc.exitCode !== null || this.proc.signalCode !== null) throw new Error(`engine ended while waiting for ${what}`);
      if (Date.now() > deadline) throw new Error(`no ${what} within ${GUARD_MS} ms`);
      await K.sleep(20);
    }
  }

  async exit(what) {
    const r = await K.settle(this.exited, GUARD_MS);
    if (r.timedOut) {
      this.proc.kill('SIGKILL');
      throw new Error(`still running ${GUARD_MS} ms after ${what}`);
    }
    return r.value;
  }
}

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok - ${name}`);
  } catch (e) {
    failed++;
    console.log(`not ok - ${name}: ${e.message}`);
  }
}

function expect(cond, message) { if (!cond) throw new Error(message); }

// The bestmove line at index `at` is strict, its move and ponder move legal after
// `moves` from fen, and the last info line's PV before it legal too.
function checkAnswer(s, from, at, fen, moves) {
  const line = s.out.lines[at];
  const m = STRICT_BESTMOVE.exec(line);
  expect(m, `malformed "${line}"`);
  const line2 = m[2] ? [m[1], m[2]] : [m[1]];
  const bad = K.firstIllegal(fen, moves, line2);
  expect(!bad, `"${line}": ${bad && bad.move} is illegal in ${bad && bad.fen}`);
  const infos = s.out.lines.slice(from, at).filter((l) => l.startsWith('info depth') && !l.includes(' currmove '));
  expect(infos.length > 0, 'no info line before bestmove');
  const pv = infos.at(-1).split(' pv ')[1];
  expect(pv, `no pv in "${infos.at(-1)}"`);
  const badPv = K.firstIllegal(fen, moves, pv.trim().split(/\s+/));
  expect(!badPv, `PV "${pv}": ${badPv && badPv.move} is illegal in ${badPv && badPv.fen}`);
}

async function main() {
  const { crlf, command } = parseArgs(process.argv.slice(2));

  const s = new Session(command, crlf);
  await check('uci answers id name, both options and uciok', async () => {
    s.send('uci');
    const at = await s.waitFor(/^uciok$/, 0, 'uciok');
    const head = s.out.lines.slice(0, at);
    expect(head.some((l) => /^id name Kestrum( \S+)?$/.test(l)), `no "id name Kestrum" in ${JSON.stringify(head)}`);
    expect(head.some((l) => l.startsWith('option name Ponder type check')), 'no Ponder option');
    expect(head.some((l) => l.startsWith('option name MultiPV type spin')), 'no MultiPV option');
  });
  await check('isready answers readyok', async () => {
    const from = s.out.lines.length;
    s.send('isready');
    await s.waitFor(/^readyok$/, from, 'readyok');
  });
  await check('go movetime after position startpos moves: a legal bestmove and ponder move', async () => {
    const from = s.out.lines.length;
    s.send('position startpos moves e2e4 e7e5 g1f3');
    s.send('go movetime 300');
    const at = await s.waitFor(/^bestmove/, from, 'bestmove');
    checkAnswer(s, from, at, 'startpos', ['e2e4', 'e7e5', 'g1f3']);
  });
  await check('go infinite searches until stop, then a legal bestmove', async () => {
    const from = s.out.lines.length;
    s.send(`position fen ${KIWIPETE}`);
    s.send('go infinite');
    await s.waitFor(/^info depth/, from, 'info line');
    await K.sleep(1000);
    expect(!s.out.lines.slice(from).some((l) => l.startsWith('bestmove')), 'bestmove before stop');
    s.send('stop');
    const at = await s.waitFor(/^bestmove/, from, 'bestmove after stop');
    checkAnswer(s, from, at, KIWIPETE, []);
  });
  await check('quit during a search answers it, then ends with status 0 while the input stays open', async () => {
    const from = s.out.lines.length;
    s.send('position startpos');
    s.send('go infinite');
    await K.sleep(300);
    s.send('quit');
    const { code, signal } = await s.exit('quit');
    expect(code === 0 && signal === null, `exit code ${code} signal ${signal}`);
    await K.settle(s.closed, 5000);
    const at = s.out.lines.findIndex((l, i) => i >= from && l.startsWith('bestmove'));
    expect(at >= 0, 'no bestmove for the search that quit stopped');
    if (at >= 0) checkAnswer(s, from, at, 'startpos', []);
  });

  const t = new Session(command, crlf);
  await check('the input closed during go infinite answers the search and ends quietly with status 0', async () => {
    t.send('uci');
    await t.waitFor(/^uciok$/, 0, 'uciok');
    t.send('position startpos');
    t.send('go infinite');
    await t.waitFor(/^info depth/, 0, 'info line');
    t.proc.stdin.end();
    const { code, signal } = await t.exit('the end of input');
    expect(code === 0 && signal === null, `exit code ${code} signal ${signal}`);
    await K.settle(t.closed, 5000);
    expect(t.out.lines.some((l) => l.startsWith('bestmove')), 'no bestmove for the search the end of input stopped');
    expect(t.err.lines.length === 0, `standard error ${JSON.stringify(t.err.lines)} is not empty`);
  });

  K.killAll();
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((e) => {
  console.error(`uci-session: ${e.stack || e}`);
  K.killAll();
  process.exit(3);
});
