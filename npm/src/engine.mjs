// The engine handle: one Kestrum engine in a worker, raw UCI lines both ways, and a
// few promises for what most programs want (a move, an analysis as it deepens, the
// options, stop, quit). The worker itself comes from the caller (browser.mjs,
// node.mjs): anything with post(line), terminate() and optionally hold(active),
// whose owner calls the callbacks that the Engine sets on it (see its constructor).

// The levels the engine offers, as its UCI_Elo option gives them (these until it has said).
const MIN_ELO = 800;
const MAX_ELO = 2400;
const MAX_DEPTH = 254;
const MAX_LINES = 256;
const MAX_MS = 2 ** 31 - 1;  // what setTimeout takes
const MOVE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;
const FEN_FIELD = [/^[pnbrqkPNBRQK1-8/]+$/, /^[wb]$/, /^(-|[KQkqA-Ha-h]+)$/, /^(-|[a-h][36])$/, /^\d+$/, /^\d+$/];
const CALL_OPTIONS = ['signal', 'timeout'];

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
  allowed = [...allowed, ...CALL_OPTIONS];
  for (const key of Object.keys(options))
    if (!allowed.includes(key)) fail(`unknown option "${key}" (expected one of: ${allowed.join(', ')})`);
  checkInteger('timeout', options.timeout, 1, MAX_MS);
  const { signal } = options;
  if (signal !== undefined && (signal === null || typeof signal.aborted !== 'boolean' || typeof signal.addEventListener !== 'function'))
    fail('signal must be an AbortSignal');
  return options;
}

// promise, or a rejection once options.signal aborts (with its reason) or
// options.timeout ms pass; cancel() is called then, to end what was started.
export function guard(promise, options, what, cancel = () => {}) {
  const { signal, timeout } = options;
  if (!signal && timeout === undefined) return promise;
  return new Promise((resolve, reject) => {
    let timer = null;
    const settle = (finish, value) => {
      clearTimeout(timer);
      signal?.removeEventListener('abort', aborted);
      finish(value);
    };
    const give = (reason) => {
      settle(reject, reason);
      try {
        cancel();
      } catch {
        // Ending what ran is best effort: the engine may be gone already.
      }
    };
    const aborted = () => give(signal.reason ?? new KestrumError(`${what} was aborted`));
    if (signal?.aborted) return aborted();
    signal?.addEventListener('abort', aborted, { once: true });
    if (timeout !== undefined) timer = setTimeout(() => give(new KestrumError(`${what} took longer than ${timeout} ms`)), timeout);
    promise.then((value) => settle(resolve, value), (error) => settle(reject, error));
  });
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
    } else if (key === 'wdl') {
      // Per mille, from the side to move's point of view (UCI_ShowWDL).
      info.wdl = { win: Number(words[i + 1]), draw: Number(words[i + 2]), loss: Number(words[i + 3]) };
      i += 3;
    } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(key)) {
      info[key] = Number(words[++i]);
    }
  }
  return info;
}

// "option name Move Overhead type spin default 50 min 0 max 5000" as an object.
export function parseOption(line) {
  const match = /^option name (.+?) type (check|spin|combo|string|button)(?: (.*))?$/.exec(line);
  if (!match) return null;
  const option = { name: match[1], type: match[2] };
  const rest = match[3] ?? '';
  const field = (key) => new RegExp(`(?:^| )${key} (.*?)(?= (?:default|min|max|var) |$)`).exec(rest)?.[1];
  const given = field('default');
  if (option.type === 'check') option.default = given === 'true';
  else if (option.type === 'spin') Object.assign(option, { default: Number(given), min: Number(field('min')), max: Number(field('max')) });
  else if (option.type !== 'button') option.default = given === '<empty>' ? '' : given ?? '';
  if (option.type === 'combo') option.vars = [...rest.matchAll(/(?:^| )var (.*?)(?= var |$)/g)].map((m) => m[1]);
  return option;
}

// The setoption line for one option offered, or a KestrumError saying what was wrong.
function optionLine(offered, name, value) {
  const option = offered.find((o) => o.name.toLowerCase() === name.toLowerCase());
  if (!option) fail(`the engine has no option "${name}" (it offers: ${offered.map((o) => o.name).join(', ')})`);
  const { type } = option;
  if (type === 'check' && typeof value !== 'boolean') fail(`${option.name} takes true or false, not ${JSON.stringify(value)}`);
  if (type === 'spin') checkInteger(option.name, value, option.min, option.max);
  if (type === 'combo' && !option.vars.includes(value))
    fail(`${option.name} takes one of ${option.vars.map((v) => JSON.stringify(v)).join(', ')}, not ${JSON.stringify(value)}`);
  if (type === 'string' && (typeof value !== 'string' || /[\r\n]/.test(value)))
    fail(`${option.name} takes a string of one line, not ${JSON.stringify(value)}`);
  if (type === 'button') {
    if (value !== true) fail(`${option.name} is a button: set it to true to press it`);
    return [option.name, `setoption name ${option.name}`];
  }
  return [option.name, `setoption name ${option.name} value ${value}`];
}

// What a search printed: its bestmove line and, for each line number (multipv), the
// deepest report, exact scores before bounds.
function readSearch(lines) {
  const last = lines[lines.length - 1].split(' ');
  const infos = lines.map(parseInfo).filter((info) => info && info.score);
  const best = new Map();
  for (const info of infos) {
    const seen = best.get(info.multipv);
    if (!seen || info.depth > seen.depth || (info.depth === seen.depth && (!info.score.bound || seen.score.bound)))
      best.set(info.multipv, info);
  }
  const sorted = [...best.values()].sort((a, b) => a.multipv - b.multipv);
  return {
    bestmove: last[1] ?? '0000',
    ponder: last[2] === 'ponder' ? last[3] : null,
    infos,
    lines: sorted.map(({ multipv, depth, score, wdl, pv }) => ({ multipv, depth, score, ...(wdl ? { wdl } : {}), pv })),
  };
}

/**
 * A search whose reports come as they are made: iterate it with for await (a
 * loop left early stops the search), or pass onInfo. done resolves when it ends.
 */
export class Analysis {
  constructor() {
    this.queue = [];
    this.pulls = [];
    this.ended = false;
    this.failure = null;
    this.stopSearch = () => Promise.resolve(null);
    this.done = new Promise((resolve, reject) => {
      this.resolveDone = resolve;
      this.rejectDone = reject;
    });
    // Nobody need wait on done: its failure also reaches the loop, if any.
    this.done.catch(() => {});
  }

  push(info) {
    if (this.ended) return;
    const pull = this.pulls.shift();
    if (pull) pull.resolve({ value: info, done: false });
    else this.queue.push(info);
  }

  finish(error, result) {
    if (this.ended) return;
    this.ended = true;
    this.failure = error;
    for (const pull of this.pulls.splice(0)) error ? pull.reject(error) : pull.resolve({ value: undefined, done: true });
    if (error) this.rejectDone(error);
    else this.resolveDone(result);
  }

  /** Stops the search; resolves as done does. */
  stop() {
    if (!this.ended) this.stopSearch().catch(() => {});
    return this.done;
  }

  [Symbol.asyncIterator]() {
    return {
      next: () => {
        if (this.queue.length) return Promise.resolve({ value: this.queue.shift(), done: false });
        if (this.ended) return this.failure ? Promise.reject(this.failure) : Promise.resolve({ value: undefined, done: true });
        return new Promise((resolve, reject) => this.pulls.push({ resolve, reject }));
      },
      return: async () => {
        await this.stop().catch(() => {});
        return { value: undefined, done: true };
      },
    };
  }
}

export class Engine {
  // transport: { post(line), terminate(), hold?(active) }, whose owner calls
  // onMessage(line), onExit(code), onCrash(error) (the worker died) and
  // onFail(error) (it could not start: a KestrumError saying why).
  // dialect: "standard", or "default" (raw lines alone: the promise helpers refuse).
  constructor(transport, { dialect = 'standard' } = {}) {
    this.transport = transport;
    this.dialect = dialect;
    this.lineListeners = new Set();
    this.errorListeners = new Set();
    this.waiters = new Set();  // { test(line), reject }
    this.failure = null;       // why the engine can no longer be used
    this.queue = Promise.resolve();
    this.searchRunning = false;
    // Analyses queued or running: a new search stops them (an analysis board starts
    // one on every move, and one without a limit would never end by itself).
    this.analyses = new Set();
    // The level that setOptions set (UCI_LimitStrength, UCI_Elo), for bestMove without elo.
    this.level = { limit: false, elo: undefined };
    this.held = false;
    /** The options the engine offers, read from its answer to "uci". */
    this.options = [];
    transport.onMessage = (line) => this.receive(line);
    transport.onCrash = (error) =>
      this.end(new KestrumError(`the engine's worker crashed: ${error && error.message ? error.message : error}`), true);
    transport.onFail = (error) => this.end(error, false);
    transport.onExit = (code) => this.end(new KestrumError(`the engine has quit (exit code ${code})`), false);
  }

  receive(line) {
    for (const listener of this.lineListeners) {
      try {
        listener(line);
      } catch (error) {
        // The caller's own fault, reported as theirs: the calls waiting on this
        // line must still see it.
        queueMicrotask(() => {
          throw error;
        });
      }
    }
    for (const waiter of [...this.waiters]) waiter.test(line);
  }

  end(error, crashed) {
    if (this.failure) return;
    this.failure = error;
    for (const waiter of [...this.waiters]) waiter.reject(error);
    this.waiters.clear();
    this.holdWhileBusy();
    if (crashed) for (const listener of this.errorListeners) listener(error);
  }

  // In Node the worker keeps the process alive only while something waits on it
  // (a call, a line listener): a script that never calls quit() still ends.
  holdWhileBusy() {
    const busy = !this.failure && (this.waiters.size > 0 || this.lineListeners.size > 0);
    if (busy === this.held) return;
    this.held = busy;
    this.transport.hold?.(busy);
  }

  // Sends lines, then resolves with the lines seen up to the first that until(line)
  // accepts (that one included). Rejects at once if the engine has ended.
  request(lines, until) {
    if (this.failure) return Promise.reject(this.failure);
    const answer = new Promise((resolve, reject) => {
      const seen = [];
      const waiter = {
        test: (line) => {
          seen.push(line);
          if (!until(line)) return;
          this.waiters.delete(waiter);
          this.holdWhileBusy();
          resolve(seen);
        },
        reject,
      };
      this.waiters.add(waiter);
      this.holdWhileBusy();
    });
    for (const line of lines) this.transport.post(line);
    return answer;
  }

  // A call made once the engine has ended: rejected with an error of its own (its
  // stack is the caller's), never reported as unhandled (see README).
  ended() {
    const answer = Promise.reject(new KestrumError(this.failure.message));
    answer.catch(() => {});
    return answer;
  }

  // The promise helpers speak standard UCI; the engine's own dialect would answer
  // their set-up lines with "Unknown command" and the search would never end.
  needStandard(what) {
    if (this.dialect !== 'standard')
      fail(`${what} needs the standard dialect: this engine was started with dialect "default", ` +
        'for raw lines through send() and onLine()');
  }

  stopAnalyses() {
    for (const analysis of this.analyses) analysis.stopSearch().catch(() => {});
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
    this.holdWhileBusy();
    return () => {
      this.lineListeners.delete(listener);
      this.holdWhileBusy();
    };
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
    const lines = await this.request(['uci'], (line) => line === 'uciok');
    this.options = lines.map(parseOption).filter(Boolean);
    await this.request(['isready'], (line) => line === 'readyok');
  }

  /** Resolves once the engine answers "isready". options: signal, timeout. */
  ready(options) {
    if (this.failure) return this.ended();
    try {
      options = checkOptions(options, []);
      return guard(this.request(['isready'], (line) => line === 'readyok'), options, 'ready').then(() => undefined);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  // Sends setup lines and waits for "readyok": the engine names a refused position
  // or option in an "info string" line before it, which is thrown here.
  async setUp(lines) {
    const answer = await this.request([...lines, 'isready'], (line) => line === 'readyok');
    const problems = answer.filter((line) => line.startsWith('info string ')).map((line) => line.slice(12));
    if (problems.length) fail(problems.join('; '));
  }

  // Sets up a position and options, then runs "go ..." to its bestmove: the lines
  // it printed. A search given up by its caller (signal, timeout) is stopped, and
  // the next call waits for its bestmove.
  search(options, setup, goLine, what, onLine) {
    this.stopAnalyses();
    let stopIt = () => {};
    let givenUp = false;
    const run = this.serial(async () => {
      if (this.failure) throw this.failure;
      if (givenUp || options.signal?.aborted) fail(`${what} was given up before it began`);
      await this.setUp([...setup, positionLine(options)]);
      if (givenUp) fail(`${what} was given up before it began`);
      const unlisten = onLine ? this.onLine(onLine) : () => {};
      const done = this.request([goLine], (line) => line.startsWith('bestmove'));
      this.searchRunning = true;
      stopIt = () => this.transport.post('stop');
      try {
        return await done;
      } finally {
        stopIt = () => {};
        this.searchRunning = false;
        unlisten();
      }
    });
    return guard(run, options, what, () => {
      givenUp = true;
      stopIt();
    });
  }

  /**
   * The engine's move: { bestmove, ponder, score, depth, pv }, the score, depth
   * and line being those of the move it plays.
   * options: fen, moves, and a limit: movetime (ms), depth, nodes, or a clock
   * (wtime, btime, winc, binc, movestogo); elo (800..2400) plays at that level
   * instead of full strength; signal, timeout.
   */
  bestMove(options) {
    if (this.failure) return this.ended();
    try {
      this.needStandard('bestMove');
      options = checkOptions(options, ['fen', 'moves', 'movetime', 'depth', 'nodes', 'elo',
        'wtime', 'btime', 'winc', 'binc', 'movestogo']);
      const go = ['go'];
      for (const [key, min, max] of [['wtime', 0, MAX_MS], ['btime', 0, MAX_MS], ['winc', 0, MAX_MS], ['binc', 0, MAX_MS],
        ['movestogo', 1, 1000], ['movetime', 1, MAX_MS], ['depth', 1, MAX_DEPTH], ['nodes', 1, Number.MAX_SAFE_INTEGER]]) {
        if (checkInteger(key, options[key], min, max) !== undefined) go.push(key, options[key]);
      }
      const levels = this.options.find((option) => option.name === 'UCI_Elo');
      // Without elo, the level that setOptions set, if any.
      const elo = options.elo !== undefined
        ? checkInteger('elo', options.elo, levels?.min ?? MIN_ELO, levels?.max ?? MAX_ELO)
        : this.level.limit ? this.level.elo ?? levels?.default : undefined;
      const clock = options.wtime !== undefined || options.btime !== undefined;
      if (!clock && ['winc', 'binc', 'movestogo'].some((key) => options[key] !== undefined))
        fail('winc, binc and movestogo go with a clock: give wtime and btime too');
      if (!clock && options.movetime === undefined && options.depth === undefined && options.nodes === undefined)
        fail('bestMove needs a limit: movetime (ms), depth, nodes, or a clock (wtime, btime)');
      positionLine(options);
      const setup = [
        'setoption name MultiPV value 1',
        `setoption name UCI_LimitStrength value ${elo !== undefined}`,
        ...(elo !== undefined ? [`setoption name UCI_Elo value ${elo}`] : []),
      ];
      return this.search(options, setup, go.join(' '), 'bestMove').then((lines) => {
        const { bestmove, ponder, infos } = readSearch(lines);
        // The last report of the line played: an exact score if there is one.
        const own = infos.filter((info) => info.pv[0] === bestmove);
        const info = own.filter((i) => !i.score.bound).pop() ?? own.pop() ?? null;
        return {
          bestmove,
          ponder,
          score: info ? info.score : null,
          ...(info?.wdl ? { wdl: info.wdl } : {}),
          depth: info ? info.depth : 0,
          pv: info ? info.pv : bestmove === '0000' ? [] : [bestmove, ...(ponder ? [ponder] : [])],
        };
      });
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /**
   * The best lines of a position, searched to a depth: an array of
   * { multipv, depth, score, pv } from the best line down.
   * options: fen, moves, depth (required), lines (1..256, default 1), signal, timeout.
   */
  analyse(options) {
    if (this.failure) return this.ended();
    try {
      this.needStandard('analyse');
      options = checkOptions(options, ['fen', 'moves', 'depth', 'lines']);
      const depth = checkInteger('depth', options.depth, 1, MAX_DEPTH);
      if (depth === undefined) fail('analyse needs a depth');
      const lines = checkInteger('lines', options.lines, 1, MAX_LINES) ?? 1;
      positionLine(options);
      const setup = ['setoption name UCI_LimitStrength value false', `setoption name MultiPV value ${lines}`];
      return this.search(options, setup, `go depth ${depth}`, 'analyse').then((output) => readSearch(output).lines);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /**
   * A search whose reports (Info) come as the engine makes them, the way an
   * analysis board shows it deepening: until stop() with no limit ("go infinite"),
   * else to the first limit (depth, movetime, nodes). Returns an Analysis at once:
   * iterate it with for await, or pass onInfo; its done resolves with
   * { bestmove, ponder, lines }. options: fen, moves, lines (1..256), onInfo,
   * signal, timeout.
   */
  analysis(options) {
    const analysis = new Analysis();
    if (this.failure) {
      analysis.finish(new KestrumError(this.failure.message));
      return analysis;
    }
    try {
      this.needStandard('analysis');
      options = checkOptions(options, ['fen', 'moves', 'lines', 'depth', 'movetime', 'nodes', 'onInfo']);
      const go = ['go'];
      for (const [key, max] of [['depth', MAX_DEPTH], ['movetime', MAX_MS], ['nodes', Number.MAX_SAFE_INTEGER]])
        if (checkInteger(key, options[key], 1, max) !== undefined) go.push(key, options[key]);
      if (go.length === 1) go.push('infinite');
      const lines = checkInteger('lines', options.lines, 1, MAX_LINES) ?? 1;
      const { onInfo } = options;
      if (onInfo !== undefined && typeof onInfo !== 'function') fail('onInfo must be a function');
      positionLine(options);
      const setup = ['setoption name UCI_LimitStrength value false', `setoption name MultiPV value ${lines}`];
      let stopped = false;
      let started = false;
      // An infinite search waits for stop: one asked for before it began is sent
      // once it runs.
      analysis.stopSearch = () => {
        stopped = true;
        return started ? this.stop() : Promise.resolve(null);
      };
      const report = (line) => {
        if (!started) {
          started = true;
          if (stopped) this.transport.post('stop');
        }
        const info = parseInfo(line);
        if (!info) return;
        onInfo?.(info);
        analysis.push(info);
      };
      const search = this.search(options, setup, go.join(' '), 'analysis', report);
      this.analyses.add(analysis);
      // Sent after "go" by the search above, in order: the first line marks it running.
      search.then((output) => {
        this.analyses.delete(analysis);
        const { bestmove, ponder, lines: found } = readSearch(output);
        analysis.finish(null, { bestmove, ponder, lines: found });
      }, (error) => {
        this.analyses.delete(analysis);
        analysis.finish(error);
      });
    } catch (error) {
      analysis.finish(error);
    }
    return analysis;
  }

  /**
   * Sets the engine's options by their names in engine.options, checked against
   * what it offers: { MultiPV: 3, UCI_Chess960: true, 'Move Overhead': 100 }.
   * bestMove, analyse and analysis set MultiPV for their own searches; a level set
   * here (UCI_LimitStrength, UCI_Elo) is bestMove's when it has no elo, and analyse
   * and analysis search at full strength. options.signal, options.timeout as for
   * any call (second argument).
   */
  setOptions(values, options) {
    if (this.failure) return this.ended();
    try {
      this.needStandard('setOptions');
      if (values === null || typeof values !== 'object' || Array.isArray(values))
        fail('setOptions takes an object of option names and values, such as { UCI_Chess960: true }');
      options = checkOptions(options, []);
      const set = Object.entries(values).map(([name, value]) => optionLine(this.options, name, value));
      const level = { ...this.level };
      for (const [name, line] of set) {
        if (name === 'UCI_LimitStrength') level.limit = line.endsWith(' true');
        if (name === 'UCI_Elo') level.elo = Number(line.split(' ').pop());
      }
      const run = this.serial(async () => {
        await this.setUp(set.map(([, line]) => line));
        this.level = level;
      });
      return guard(run, options, 'setOptions');
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /**
   * Stops the running search; resolves with its "bestmove" line, or null when none
   * ran. options: signal, timeout.
   */
  stop(options) {
    if (this.failure) return this.ended();
    try {
      options = checkOptions(options, []);
      const answer = this.request(['stop', 'isready'], (line) => line === 'readyok');
      return guard(answer, options, 'stop').then((lines) => lines.find((line) => line.startsWith('bestmove')) ?? null);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /** Ends the engine and its worker; resolves once they have ended. */
  quit() {
    if (this.failure) return Promise.resolve();
    const ended = new Promise((resolve) => {
      const waiter = { test() {}, reject: () => resolve() };
      this.waiters.add(waiter);
    });
    this.transport.post('quit');
    // A worker that does not end by itself is ended from here.
    const grace = setTimeout(() => {
      this.transport.terminate();
      this.end(new KestrumError('the engine has quit'), false);
    }, 1000);
    return ended.then(() => clearTimeout(grace));
  }
}

// An Engine on transport once it has answered "uci" and "isready"; the worker is
// ended if it does not, in time (options.timeout, default 30 s) or before
// options.signal aborts.
export async function openEngine(transport, { dialect, signal, timeout }) {
  const engine = new Engine(transport, { dialect });
  const give = () => {
    transport.terminate();
    engine.end(new KestrumError('the engine did not start'), false);
  };
  try {
    await guard(engine.handshake(), { signal, timeout: timeout ?? 30000 }, 'starting the engine', give);
  } catch (error) {
    transport.terminate();
    throw error;
  }
  return engine;
}

// The options that startEngine takes in both environments, checked.
export function checkStart(options, allowed) {
  options = checkOptions(options, ['dialect', ...allowed]);
  const dialect = options.dialect ?? 'standard';
  if (dialect !== 'standard' && dialect !== 'default')
    fail(`dialect must be "standard" or "default", not ${JSON.stringify(dialect)}`);
  return { ...options, dialect };
}
