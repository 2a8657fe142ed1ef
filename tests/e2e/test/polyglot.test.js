'use strict';
// The engine's standard dialect behind polyglot, the Debian xboard-to-UCI
// adapter, driven from its xboard side (protocol 2) the way xboard would.
// chess.js checks every "move" and every thinking line's principal variation.
// Needs KESTRUM_ENGINE and polyglot (POLYGLOT, PATH or /usr/games/polyglot).

const test = require('node:test');
const { after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const K = require('../lib/client-kit');
const { makeRng, findLegalMove } = require('../referee.js');

const GUARD_MS = 15000;

after(() => K.killAll());

function polyglotPath() {
  if (process.env.POLYGLOT) return process.env.POLYGLOT;
  for (const dir of [...(process.env.PATH || '').split(':'), '/usr/games']) {
    const p = path.join(dir || '.', 'polyglot');
    try { fs.accessSync(p, fs.constants.X_OK); return p; } catch (_) { /* next */ }
  }
  throw new Error('polyglot not found: install the Debian package "polyglot" or set POLYGLOT');
}

// "depth score time nodes pv": time in centiseconds, pv in SAN, the score
// signed. A pondering line starts its pv with the expected move in brackets.
const THINKING = /^\s*(\d+)\s+([+-]?\d+)\s+(\d+)\s+(\d+)\s+(.*)$/;

function parseThinking(line) {
  const m = THINKING.exec(line);
  if (!m) return null;
  return { depth: Number(m[1]), score: Number(m[2]), time: Number(m[3]), nodes: Number(m[4]), pv: m[5].trim() };
}

// Plays a SAN pv from fen; returns null if it is legal, else the bad token.
function sanLineProblem(fen, pv) {
  const chess = K.chessAt(fen);
  const tokens = pv.split(/\s+/).filter(Boolean);
  if (tokens.length === 0) return 'empty pv';
  for (const raw of tokens) {
    // polyglot marks fail-high/low moves with ! and ?, and the ponder move with ().
    const san = raw.replace(/^\((.*)\)$/, '$1').replace(/[!?]+$/, '');
    let ok = false;
    try { ok = Boolean(chess.move(san)); } catch (_) { ok = false; }
    if (!ok) return `"${raw}" in ${chess.fen()}`;
  }
  return null;
}

class XboardSession {
  constructor(label) {
    this.label = label;
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrum-polyglot-'));
    this.log = path.join(this.dir, 'polyglot.log');
    const command = [K.enginePath(), ...K.standardArgs()].map(K.shellQuote).join(' ');
    const ini = [
      '[PolyGlot]',
      `EngineDir = ${this.dir}`,
      // polyglot expands this like a shell would, so the path is quoted.
      `EngineCommand = ${command.replace(/([;#[\]=\\])/g, '\\$1')}`,
      'Log = true',
      `LogFile = ${this.log}`,
      'Resign = false',
      '[Engine]',
      '',
    ].join('\n');
    this.ini = path.join(this.dir, 'engine.ini');
    fs.writeFileSync(this.ini, ini);
    this.lines = [];
    this.sent = [];
    this.waiters = [];
    this.rest = '';
    this.proc = K.track(spawn(polyglotPath(), [this.ini], { cwd: this.dir, stdio: ['pipe', 'pipe', 'pipe'] }));
    this.proc.stdin.on('error', () => {});
    this.exited = new Promise((resolve) => this.proc.on('exit', (code, signal) => resolve({ code, signal })));
    this.proc.stdout.on('data', (d) => this._data(d));
    this.proc.stderr.on('data', (d) => { this.lines.push(`! ${d.toString().trim()}`); });
  }

  _data(chunk) {
    const parts = (this.rest + chunk.toString()).split('\n');
    this.rest = parts.pop();
    for (let line of parts) {
      line = line.replace(/\r$/, '');
      this.lines.push(line);
      for (const w of this.waiters.slice()) {
        if (w.re.test(line)) {
          this.waiters.splice(this.waiters.indexOf(w), 1);
          clearTimeout(w.timer);
          w.resolve(line);
        }
      }
    }
  }

  send(text) {
    this.sent.push(text);
    this.proc.stdin.write(`${text}\n`);
  }

  mark() { return this.lines.length; }
  since(mark) { return this.lines.slice(mark); }

  // First line matching re at or after mark (already read or still to come).
  waitFor(re, ms, what, mark = this.lines.length) {
    const seen = this.lines.slice(mark).find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { re, resolve };
      w.timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        reject(new Error(`${this.label}: no ${what} within ${ms} ms\n${this.tail()}`));
      }, ms);
      this.waiters.push(w);
    });
  }

  tail() {
    let log = '';
    try { log = fs.readFileSync(this.log, 'utf8').split('\n').slice(-40).join('\n'); } catch (_) { /* none yet */ }
    return `--- sent: ${this.sent.slice(-15).join(' | ')}\n--- polyglot stdout (last 20):\n${this.lines.slice(-20).join('\n')}\n--- polyglot log (last 40):\n${log}`;
  }

  async handshake() {
    this.send('xboard');
    this.send('protover 2');
    await this.waitFor(/^feature .*done=1/, GUARD_MS, 'feature done=1', 0);
    this.features = this.lines.filter((l) => l.startsWith('feature ')).join(' ');
  }

  async quit() {
    this.send('quit');
    let timer;
    const gone = await Promise.race([
      this.exited.then(() => true),
      new Promise((r) => { timer = setTimeout(() => r(false), 5000); }),
    ]);
    clearTimeout(timer);
    if (!gone) this.proc.kill('SIGKILL');
    const { code, signal } = await this.exited;
    // The engine is polyglot's child: it must have left cleanly too.
    const log = fs.readFileSync(this.log, 'utf8');
    fs.rmSync(this.dir, { recursive: true, force: true });
    assert.ok(gone, `${this.label}: polyglot still running 5 s after quit`);
    assert.equal(signal, null);
    assert.equal(code, 0);
    assert.match(log, /Child exited with status 0/, 'engine exit status seen by polyglot');
  }
}

async function withSession(label, body) {
  const s = new XboardSession(label);
  try {
    await s.handshake();
    await body(s);
  } catch (e) {
    s.proc.kill('SIGKILL');
    throw e;
  }
  await s.quit();
}

// Checks every thinking line in lines against the candidate root positions
// (the position the search started from may be one ply behind the game when a
// line crosses a move in flight). Returns the parsed lines.
function checkThinking(lines, roots, what) {
  const parsed = [];
  for (const line of lines) {
    const t = parseThinking(line);
    if (!t) continue;
    const problems = roots.map((fen) => sanLineProblem(fen, t.pv));
    if (problems.some((p) => p === null)) { parsed.push(t); continue; }
    // An "info string" comes out as a thinking line with no nodes.
    if (t.nodes === 0) continue;
    assert.fail(`${what}: illegal pv in "${line}": ${problems.join(' / ')}`);
  }
  return parsed;
}

// Matches a thinking line of at least this depth.
const depthAtLeast = (n) => ({ test: (line) => { const t = parseThinking(line); return Boolean(t && t.depth >= n); } });

function moveOf(line) {
  const m = /^move (\S+)$/.exec(line);
  return m ? m[1] : null;
}

test('polyglot handshake: features, ping, and the engine behind it', { timeout: 180000 }, async () => {
  await withSession('handshake', async (s) => {
    for (const f of ['usermove=1', 'ping=1', 'setboard=1', 'analyze=1', 'time=1']) {
      assert.ok(s.features.includes(f), `feature ${f}`);
    }
    assert.match(s.features, /myname="[^"]+"/);
    s.send('ping 7');
    await s.waitFor(/^pong 7$/, GUARD_MS, 'pong 7');
  });
});

test('polyglot: st fixed time and sd fixed depth give legal moves and legal thinking', { timeout: 180000 }, async () => {
  await withSession('st-sd', async (s) => {
    s.send('new');
    s.send('post');
    s.send('st 1');
    let mark = s.mark();
    s.send('usermove e2e4');
    const reply = moveOf(await s.waitFor(/^move /, GUARD_MS, 'move after st 1', mark));
    assert.ok(K.isLegal('startpos', ['e2e4'], reply), `move ${reply} legal`);
    const timed = checkThinking(s.since(mark), [K.chessAt('startpos', ['e2e4']).fen()], 'st 1');
    assert.ok(timed.length >= 1, 'thinking lines with post');

    s.send('new');
    s.send('post');
    s.send('sd 4');
    mark = s.mark();
    s.send('usermove d2d4');
    const deep = moveOf(await s.waitFor(/^move /, GUARD_MS, 'move after sd 4', mark));
    assert.ok(K.isLegal('startpos', ['d2d4'], deep), `move ${deep} legal`);
    const lines = checkThinking(s.since(mark), [K.chessAt('startpos', ['d2d4']).fen()], 'sd 4');
    assert.equal(Math.max(...lines.map((t) => t.depth)), 4, 'deepest thinking line is depth 4');
  });
});

test('polyglot: "?" moves now during a long st search', { timeout: 180000 }, async () => {
  await withSession('move-now', async (s) => {
    const moves = ['e2e4', 'c7c5', 'g1f3'];
    s.send('new');
    s.send('force');
    for (const m of moves) s.send(`usermove ${m}`);
    s.send('post');
    s.send('st 60');
    const mark = s.mark();
    s.send('go');
    await s.waitFor(depthAtLeast(3), GUARD_MS, 'thinking at depth 3+', mark);
    s.send('?');
    const reply = moveOf(await s.waitFor(/^move /, 5000, 'move after "?"', mark));
    assert.ok(K.isLegal('startpos', moves, reply), `move ${reply} legal`);
    checkThinking(s.since(mark), [K.chessAt('startpos', moves).fen()], '"?"');
    s.send('ping 3');
    await s.waitFor(/^pong 3$/, GUARD_MS, 'pong after move now', mark);
  });
});

test('polyglot: analyze, a move during analysis, exit, and no move is ever played', { timeout: 180000 }, async () => {
  await withSession('analyze', async (s) => {
    const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
    s.send('new');
    s.send('force');
    s.send(`setboard ${fen}`);
    s.send('post');
    let mark = s.mark();
    s.send('analyze');
    await s.waitFor(depthAtLeast(4), GUARD_MS, 'analysis at depth 4+', mark);
    const first = checkThinking(s.since(mark), [fen], 'analyze');
    assert.ok(first.length >= 3, 'several analysis lines');

    const chess = K.chessAt(fen);
    const played = findLegalMove(chess, 'e2a6');
    chess.move({ from: played.from, to: played.to });
    mark = s.mark();
    s.send('usermove e2a6');
    await s.waitFor(depthAtLeast(3), GUARD_MS, 'analysis of the new position', mark);
    s.send('exit');
    s.send('ping 5');
    await s.waitFor(/^pong 5$/, GUARD_MS, 'pong after exit', mark);
    await K.sleep(500);
    checkThinking(s.since(mark), [chess.fen(), fen], 'analyze after a move');
    const moved = s.lines.filter((l) => /^move /.test(l));
    assert.deepEqual(moved, [], 'analysis never plays a move');
  });
});

// The engine plays Black on a sudden-death clock with pondering on; the driver
// plays White, half the time the reply the engine expects (ponder hit) and
// otherwise a random legal move (ponder miss: polyglot stops and searches anew).
test('polyglot: a short timed game with pondering, every move legal', { timeout: 180000 }, async (t) => {
  await withSession('timed-game', async (s) => {
    const rng = makeRng(20261217);
    const baseCs = 600; // 6 s each
    let engineCs = baseCs;
    s.send('new');
    s.send('hard');
    s.send('post');
    s.send('level 0 0:06 0');
    const chess = K.chessAt('startpos');
    const history = [chess.fen()];
    let expected = null; // White move the engine's pv predicts, in SAN
    let result = null;
    let plies = 0;
    while (!chess.isGameOver() && plies < 70) {
      // White, by the driver.
      const legal = chess.moves({ verbose: true });
      let pick = null;
      if (expected && rng() < 0.5) pick = legal.find((m) => m.san === expected.replace(/[!?]+$/, ''));
      if (!pick) pick = legal[Math.floor(rng() * legal.length)];
      chess.move({ from: pick.from, to: pick.to, promotion: pick.promotion });
      history.push(chess.fen());
      plies++;
      s.send(`time ${Math.max(1, Math.round(engineCs))}`);
      s.send(`otim ${baseCs}`);
      const mark = s.mark();
      const t0 = Date.now();
      s.send(`usermove ${pick.lan}`);
      if (chess.isGameOver()) break;
      // Black, by the engine.
      const line = await s.waitFor(/^(move |resign|1-0|0-1|1\/2-1\/2)/, Math.max(0, engineCs) * 10 + GUARD_MS,
        `engine reply at ply ${plies + 1}`, mark);
      engineCs -= (Date.now() - t0) / 10;
      const reply = moveOf(line);
      if (!reply) { result = line; break; }
      const found = findLegalMove(chess, reply);
      assert.ok(found, `ply ${plies + 1}: move ${reply} legal in ${chess.fen()}\n${s.tail()}`);
      // Thinking may belong to this search, or come late from a ponder search
      // that polyglot stopped a ply or two earlier.
      const window = s.since(mark);
      const upToMove = window.slice(0, window.indexOf(line)); // pondering starts after it
      const thinking = checkThinking(upToMove,
        history.slice(-4).reverse(), `ply ${plies + 1}`);
      chess.move({ from: found.from, to: found.to, promotion: found.promotion });
      history.push(chess.fen());
      plies++;
      const last = thinking.length ? thinking[thinking.length - 1].pv.split(/\s+/) : [];
      expected = last.length >= 2 && !last[0].startsWith('(') ? last[1] : null;
    }
    s.send('force');
    s.send('ping 11');
    await s.waitFor(/^pong 11$/, GUARD_MS, 'pong after the game');
    t.diagnostic(`timed game: ${plies} plies, ${result || (chess.isGameOver() ? 'game over' : 'ply cap')}, engine clock left ${Math.round(engineCs * 10)} ms`);
    assert.ok(plies >= 2, 'at least one engine move');
    const log = fs.readFileSync(s.log, 'utf8');
    assert.match(log, /Adapter->Engine: go .*ponder/, 'polyglot let the engine ponder');
  });
});
