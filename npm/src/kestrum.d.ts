// Kestrum, a UCI chess engine compiled to WebAssembly, in a Web Worker (browsers) or
// a worker thread (Node).

/** Errors of the API: bad input, a refused position, a file that cannot be loaded, an engine that quit or crashed. */
export class KestrumError extends Error {
  name: 'KestrumError';
}

/** Given to any call: it is rejected when the signal aborts (with its reason) or after timeout ms, and what it started is stopped. */
export interface CallOptions {
  signal?: AbortSignal;
  /** Milliseconds. */
  timeout?: number;
}

/** timeout: 30000 ms when not given. */
export interface StartOptions extends CallOptions {
  /**
   * "standard" (default): standard UCI, which the promise helpers need. "default": the engine's own dialect,
   * for raw lines (send, onLine, ready, stop); bestMove, analyse, analysis and setOptions reject at once.
   */
  dialect?: 'standard' | 'default';
  /** Browsers: where kestrum-worker.js is served, for builds that do not emit it (by default as the bundler placed it, or beside this module). */
  workerUrl?: string | URL;
  /** Browsers: where kestrum.wasm is served (by default as the bundler placed it, or beside the worker). */
  wasmUrl?: string | URL;
}

/** A score from the side to move's point of view: centipawns, or moves to mate (negative: being mated). */
export interface Score {
  cp?: number;
  mate?: number;
  bound?: 'lowerbound' | 'upperbound';
}

/** Win, draw and loss chances per mille, from the side to move's point of view (with UCI_ShowWDL on). */
export interface Wdl {
  win: number;
  draw: number;
  loss: number;
}

export interface Position {
  /** The position as FEN; the start position when left out. */
  fen?: string;
  /** Moves played from it, in UCI notation: ["e2e4", "e7e5", "e7e8q"]. */
  moves?: string[];
}

export interface Clock {
  /** White's and Black's time left, ms. */
  wtime?: number;
  btime?: number;
  /** Increments per move, ms. */
  winc?: number;
  binc?: number;
  /** Moves to the next time control. */
  movestogo?: number;
}

export interface BestMoveOptions extends Position, Clock, CallOptions {
  /** Think time in milliseconds. */
  movetime?: number;
  /** Search depth, 1..254. */
  depth?: number;
  /** Node limit. */
  nodes?: number;
  /**
   * Play at this level, 800..2400 on the scale of Stockfish's UCI_Elo, instead of full strength.
   * Without it, the level set by setOptions({ UCI_LimitStrength: true, UCI_Elo }), if any.
   */
  elo?: number;
}

export interface BestMove {
  /** The move in UCI notation, or "0000" when the side to move has none. */
  bestmove: string;
  /** The expected reply, if the engine has one. */
  ponder: string | null;
  /** The score, depth and line of the move played (at a level too). */
  score: Score | null;
  /** With UCI_ShowWDL on: the chances of that line. */
  wdl?: Wdl;
  depth: number;
  pv: string[];
}

export interface AnalyseOptions extends Position, CallOptions {
  /** Search depth, 1..254 (required). */
  depth: number;
  /** How many best lines, 1..256 (default 1). */
  lines?: number;
}

export interface Line {
  multipv: number;
  depth: number;
  score: Score;
  /** With UCI_ShowWDL on. */
  wdl?: Wdl;
  pv: string[];
}

export interface Info {
  depth: number;
  seldepth?: number;
  multipv: number;
  score: Score | null;
  /** With UCI_ShowWDL on. */
  wdl?: Wdl;
  nodes: number;
  nps?: number;
  time?: number;
  hashfull?: number;
  pv: string[];
}

export interface AnalysisOptions extends Position, CallOptions {
  /** How many best lines, 1..256 (default 1). */
  lines?: number;
  /** Limits; with none the search runs until stop(). */
  depth?: number;
  movetime?: number;
  nodes?: number;
  /** Called with every report as it comes. */
  onInfo?: (info: Info) => void;
}

export interface AnalysisResult {
  bestmove: string;
  ponder: string | null;
  /** The last lines reached, best first. */
  lines: Line[];
}

/**
 * A search whose reports come as the engine makes them.
 * @example
 * const analysis = engine.analysis({ fen, lines: 3 });
 * for await (const info of analysis) {
 *   show(info.multipv, info.depth, info.score, info.pv);
 *   if (info.depth >= 18) break;          // leaving the loop stops the search
 * }
 */
export class Analysis implements AsyncIterable<Info> {
  /**
   * Resolves when the search has ended (its limit, stop(), a loop left, a new search), or rejects (bad position,
   * signal, timeout, an engine that has quit).
   */
  readonly done: Promise<AnalysisResult>;
  /** Stops the search; resolves as done does. */
  stop(): Promise<AnalysisResult>;
  [Symbol.asyncIterator](): AsyncIterator<Info>;
}

/** One option the engine offers, as its answer to "uci" describes it. */
export type EngineOption =
  | { name: string; type: 'check'; default: boolean }
  | { name: string; type: 'spin'; default: number; min: number; max: number }
  | { name: string; type: 'combo'; default: string; vars: string[] }
  | { name: string; type: 'string'; default: string }
  | { name: string; type: 'button' };

/** The options this engine offers; names are matched without regard to case. */
export interface EngineOptions {
  Ponder?: boolean;
  /** Lines per search; bestMove, analyse and analysis set it for their own searches. */
  MultiPV?: number;
  /** 1 in this build (one thread, no shared memory). */
  Threads?: number;
  /** The search's table in megabytes; the wasm memory grows for it. */
  Hash?: number;
  /** A button: true empties the table. */
  'Clear Hash'?: true;
  /** Milliseconds taken off the clock for lag. */
  'Move Overhead'?: number;
  /** A level for bestMove calls without elo (analyse and analysis search at full strength). */
  UCI_LimitStrength?: boolean;
  UCI_Elo?: number;
  /** Win, draw and loss chances in every report (Info.wdl, Line.wdl, BestMove.wdl). */
  UCI_ShowWDL?: boolean;
  /** Chess960 FENs, and castling written as the king taking its rook. */
  UCI_Chess960?: boolean;
  [name: string]: boolean | number | string | undefined;
}

export class Engine {
  /** The options the engine offers, read from its answer to "uci". */
  readonly options: EngineOption[];
  /**
   * Sends one raw UCI line. Throws KestrumError for a non-string, a line break, or an ended engine.
   * @example engine.send('go depth 10');
   */
  send(line: string): void;
  /**
   * Calls listener with every line the engine writes. Returns a function that removes it.
   * In Node the engine keeps the process alive while a listener is attached.
   * @example const stop = engine.onLine((line) => console.log(line));
   */
  onLine(listener: (line: string) => void): () => void;
  /** Calls listener if the engine's worker crashes (never for quit()). Returns a function that removes it. */
  onError(listener: (error: KestrumError) => void): () => void;
  /** Resolves once the engine answers "isready". */
  ready(options?: CallOptions): Promise<void>;
  /**
   * The engine's move for a position within a limit (movetime, depth, nodes or a clock), optionally at a level.
   * @example
   * const { bestmove, score } = await engine.bestMove({ moves: ['e2e4'], wtime: 60000, btime: 60000, winc: 1000, binc: 1000 });
   * const weak = await engine.bestMove({ fen, movetime: 500, elo: 1200 });
   */
  bestMove(options: BestMoveOptions): Promise<BestMove>;
  /**
   * The best `lines` lines of a position searched to `depth`, best first.
   * @example const [best, second] = await engine.analyse({ fen, depth: 12, lines: 2 });
   */
  analyse(options: AnalyseOptions): Promise<Line[]>;
  /**
   * A search whose reports come as they are made: iterate it with for await, or pass onInfo.
   * A new search (bestMove, analyse, analysis) stops it, and its loop ends.
   * @example
   * const analysis = engine.analysis({ fen, onInfo: (info) => show(info) });
   * button.onclick = () => analysis.stop();
   */
  analysis(options?: AnalysisOptions): Analysis;
  /**
   * Sets options by the names in engine.options, checked against what the engine offers.
   * @example await engine.setOptions({ UCI_Chess960: true, 'Move Overhead': 100 });
   */
  setOptions(values: EngineOptions, options?: CallOptions): Promise<void>;
  /**
   * Stops the running search; resolves with its "bestmove" line, or null when none ran.
   * @example const line = await engine.stop();   // "bestmove e2e4 ponder e7e5"
   */
  stop(options?: CallOptions): Promise<string | null>;
  /**
   * Ends the engine and its worker. Every later call rejects with "the engine has quit", and is never
   * reported as an unhandled rejection; send() throws it.
   */
  quit(): Promise<void>;
}

/**
 * Starts an engine; resolves once it has answered "uci" and "isready", or rejects
 * saying why (a wasm that cannot be loaded names its URL).
 * @example
 * const engine = await startEngine();
 * const engine2 = await startEngine({ workerUrl: '/engine/kestrum-worker.js', timeout: 10000 });
 */
export function startEngine(options?: StartOptions): Promise<Engine>;

/** Reads an "info ... pv ..." line; null for any other line. */
export function parseInfo(line: string): Info | null;

/** Reads an "option name ... type ..." line; null for any other line. */
export function parseOption(line: string): EngineOption | null;
