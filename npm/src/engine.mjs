// The engine handle: one Kestrum engine in a worker, raw UCI lines both ways, and a
// few promises for what most programs want (a move, an analysis, stop, quit). The
// worker itself comes from the caller (browser.mjs, node.mjs): anything with
// post(line), terminate() and the three callbacks below.

const MIN_ELO = 800;
const MAX_ELO = 1700;
const MAX_DEPTH = 254;
const MAX_LINES = 256;
const MOVE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;
const FEN_FIELD = [/^[pnbrqkPNBRQK1-8/]+$/, /^[wb]$/, /^(-|[KQkqA-Ha-h]+)$/, /^(-|[a-h][36])$/, /^\d+$/, /^\d+$/];

export class KestrumError extends Error {
  constructor(message) {
    super(message);
    this.name = 'KestrumError';
  }
}

function fail(message) {
  throw new KestrumError(message);
}

function checkInteger(name, value, min, max) {
  if (value === undefined) return undefined;
  if (!Number.isInteger(value) || value < min || value > max)
    fail(`${name} must be a whole number from ${min} to ${max}, not ${JSON.stringify(value)}`);
  return value;
}

function checkFen(fen) {
  if (typeof fen !== 'string') fail(`fen must be a string, not ${typeof fen}`);
  const fields = fen.trim().split(/\s+/);
  if (fields.length < 4 || fields.length > 6) fail(`fen must have 4 to 6 fields, not ${fields.length}: "${fen}"`);
  fields.forEach((field, i) => {
    if (!FEN_FIELD[i].test(field)) fail(`fen field ${i + 1} ("${field}") is not valid: "${fen}"`);
  });
  if (fields[0].split('/').length !== 8) fail(`fen must describe 8 ranks: "${fen}"`);
  return fields.join(' ');
}

function checkMoves(moves) {
  if (moves === undefined) return [];
  if (!Array.isArray(moves)) fail('moves must be an array of moves such as ["e2e4", "e7e5"]');
  moves.forEach((move) => {
    if (typeof move !== 'string' || !MOVE.test(move))
      fail(`moves: ${JSON.stringify(move)} is not a move in UCI notation (such as "e2e4" or "e7e8q")`);
  });
  return moves;
}

function positionLine(options) {
  const fen = options.fen === undefined ? undefined : checkFen(options.fen);
  const moves = checkMoves(options.moves);
  return (fen ? `position fen ${fen}` : 'position startpos') + (moves.length ? ` moves ${moves.join(' ')}` : '');
}

function checkOptions(options, allowed) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') fail('the options must be an object');
  for (const key of Object.keys(options))
    if (!allowed.includes(key)) fail(`unknown option "${key}" (expected one of: ${allowed.join(', ')})`);
  return options;
}

// "info ... score cp 31 ... pv e2e4 e7e5" as an object; null for other lines.
export function parseInfo(line) {
  if (!line.startsWith('info ') || !/ pv /.test(line)) return null;
  const words = line.split(' ');
  const info = { depth: 0, multipv: 1, score: null, nodes: 0, pv: [] };
  for (let i = 1; i < words.length; i++) {
    const key = words[i];
    if (key === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (key === 'score') {
      info.score = { [words[i + 1]]: Number(words[i + 2]) };
      i += 2;
      if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.score.bound = words[++i];
    } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(key)) {
      info[key] = Number(words[++i]);
    }
  }
  return info;
}

export class Engine {
  // transport: { post(line), terminate() } whose owner calls onMessage(line),
  // onCrash(error) and onExit(code).
  constructor(transport) {
    this.transport = transport;
    this.lineListeners = new Set();
    this.errorListeners = new Set();
    this.waiters = new Set();  // { test(line), resolve, reject }
    this.searching = null;     // the promise helper's search, while it runs
    this.failure = null;       // why the engine can no longer be used
    this.queue = Promise.resolve();
    transport.onMessage = (line) => this.receive(line);
    transport.onCrash = (error) =>
      this.end(new KestrumError(`the engine's worker crashed: ${error && error.message ? error.message : error}`), true);
    transport.onExit = (code) => this.end(new KestrumError(`the engine has quit (exit code ${code})`), false);
  }

  receive(line) {
    for (const listener of this.lineListeners) listener(line);
    for (const waiter of [...this.waiters]) waiter.test(line);
  }

  end(error, crashed) {
    if (this.failure) return;
    this.failure = error;
    for (const waiter of [...this.waiters]) waiter.reject(error);
    this.waiters.clear();
    if (crashed) for (const listener of this.errorListeners) listener(error);
  }

  // Resolves with the first line that until(line, lines) accepts; lines holds every
  // line seen meanwhile.
  waitFor(until) {
    if (this.failure) return Promise.reject(this.failure);
    return new Promise((resolve, reject) => {
      const lines = [];
      const waiter = {
        test: (line) => {
          lines.push(line);
          if (!until(line, lines)) return;
          this.waiters.delete(waiter);
          resolve(lines);
        },
        reject,
      };
      this.waiters.add(waiter);
    });
  }

  /** Sends one raw UCI line to the engine. */
  send(line) {
    if (typeof line !== 'string') fail(`send takes a string, not ${line === null ? 'null' : typeof line}`);
    if (/[\r\n]/.test(line)) fail('send takes one line: the text has a line break');
    if (this.failure) throw this.failure;
    this.transport.post(line);
  }

  /** Calls listener with every line the engine writes; returns a function that stops it. */
  onLine(listener) {
    if (typeof listener !== 'function') fail('onLine takes a function');
    this.lineListeners.add(listener);
    return () => this.lineListeners.delete(listener);
  }

  /** Calls listener once if the engine's worker crashes; returns a function that stops it. */
  onError(listener) {
    if (typeof listener !== 'function') fail('onError takes a function');
    this.errorListeners.add(listener);
    return () => this.errorListeners.delete(listener);
  }

  // Runs task after the helper calls before it, one at a time.
  serial(task) {
    const run = this.queue.then(task, task);
    this.queue = run.catch(() => {});
    return run;
  }

  async handshake() {
    const answer = this.waitFor((line) => line === 'uciok');
    this.send('uci');
    await answer;
    await this.ready();
  }

  /** Resolves once the engine answers "isready". */
  ready() {
    const answer = this.waitFor((line) => line === 'readyok');
    try {
      this.send('isready');
    } catch (error) {
      return Promise.reject(error);
    }
    return answer.then(() => undefined);
  }

  // Sets up the position and options of a search, then runs "go ..." to its bestmove.
  search(options, goLine, setup) {
    return this.serial(async () => {
      if (this.failure) throw this.failure;
      const position = positionLine(options);
      // The engine names a refused position or option in an "info string" line.
      const problems = [];
      const listening = this.onLine((line) => {
        if (line.startsWith('info string ')) problems.push(line.slice(12));
      });
      try {
        for (const line of setup) this.send(line);
        this.send(position);
        await this.ready();
      } finally {
        listening();
      }
      if (problems.length) fail(problems.join('; '));
      const done = this.waitFor((line) => line.startsWith('bestmove'));
      this.searching = done;
      this.send(goLine);
      try {
        return await done;
      } finally {
        this.searching = null;
      }
    });
  }

  /**
   * The engine's move: { bestmove, ponder, score, depth, pv }.
   * options: fen, moves, and at least one limit: movetime (ms), depth, nodes;
   * elo (800..1700) plays at that level instead of full strength.
   */
  bestMove(options) {
    try {
      options = checkOptions(options, ['fen', 'moves', 'movetime', 'depth', 'nodes', 'elo']);
      const movetime = checkInteger('movetime', options.movetime, 1, 86400000);
      const depth = checkInteger('depth', options.depth, 1, MAX_DEPTH);
      const nodes = checkInteger('nodes', options.nodes, 1, Number.MAX_SAFE_INTEGER);
      const elo = checkInteger('elo', options.elo, MIN_ELO, MAX_ELO);
      if (movetime === undefined && depth === undefined && nodes === undefined)
        fail('bestMove needs a limit: movetime (ms), depth or nodes');
      positionLine(options);
      const go = ['go'];
      if (movetime !== undefined) go.push('movetime', movetime);
      if (depth !== undefined) go.push('depth', depth);
      if (nodes !== undefined) go.push('nodes', nodes);
      const setup = [
        'setoption name MultiPV value 1',
        `setoption name UCI_LimitStrength value ${elo !== undefined}`,
        ...(elo !== undefined ? [`setoption name UCI_Elo value ${elo}`] : []),
      ];
      return this.search(options, go.join(' '), setup).then((lines) => {
        const last = lines[lines.length - 1].split(' ');
        const infos = lines.map(parseInfo).filter((info) => info && info.multipv === 1);
        const info = infos[infos.length - 1] || null;
        return {
          bestmove: last[1],
          ponder: last[2] === 'ponder' ? last[3] : null,
          score: info ? info.score : null,
          depth: info ? info.depth : 0,
          pv: info ? info.pv : [],
        };
      });
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /**
   * The best lines of a position, searched to a depth: an array of
   * { multipv, depth, score, pv } from the best line down.
   * options: fen, moves, depth (required), lines (1..256, default 1).
   */
  analyse(options) {
    try {
      options = checkOptions(options, ['fen', 'moves', 'depth', 'lines']);
      const depth = checkInteger('depth', options.depth, 1, MAX_DEPTH);
      if (depth === undefined) fail('analyse needs a depth');
      const lines = checkInteger('lines', options.lines, 1, MAX_LINES) ?? 1;
      positionLine(options);
      const setup = ['setoption name UCI_LimitStrength value false', `setoption name MultiPV value ${lines}`];
      return this.search(options, `go depth ${depth}`, setup).then((output) => {
        // The last depth each line reached, bound-free scores first.
        const best = new Map();
        for (const info of output.map(parseInfo)) {
          if (!info || info.score === null || info.score.bound) continue;
          const seen = best.get(info.multipv);
          if (!seen || info.depth >= seen.depth) best.set(info.multipv, info);
        }
        return [...best.values()]
          .sort((a, b) => a.multipv - b.multipv)
          .map(({ multipv, depth, score, pv }) => ({ multipv, depth, score, pv }));
      });
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /** Stops the running search; resolves with its "bestmove" line, or null when none ran. */
  stop() {
    const answer = this.waitFor((line) => line === 'readyok');
    try {
      this.send('stop');
      this.send('isready');
    } catch (error) {
      return Promise.reject(error);
    }
    return answer.then((lines) => lines.find((line) => line.startsWith('bestmove')) ?? null);
  }

  /** Ends the engine and its worker. */
  quit() {
    if (this.failure) return Promise.resolve();
    const ended = new Promise((resolve) => {
      const waiter = { test() {}, reject: resolve };
      this.waiters.add(waiter);
    });
    this.transport.post('quit');
    // A browser worker that closes itself gives no sign: it is ended from here.
    const grace = setTimeout(() => {
      this.transport.terminate();
      this.end(new KestrumError('the engine has quit'), false);
    }, 1000);
    return ended.then(() => clearTimeout(grace));
  }
}
