// Kestrum, a UCI chess engine compiled to WebAssembly, in a Web Worker (browsers) or
// a worker thread (Node).

/** Errors of the API: bad input, a refused position, an engine that quit or crashed. */
export class KestrumError extends Error {
  name: 'KestrumError';
}

export interface StartOptions {
  /** "standard" (default): standard UCI, which the promise helpers need. "default": the engine's own dialect, for raw lines. */
  dialect?: 'standard' | 'default';
  /** Browsers only: the URL of kestrum-worker.js (kestrum.wasm beside it). Default: beside this module. */
  workerUrl?: string | URL;
}

/** A score from the side to move's point of view: centipawns, or moves to mate (negative: being mated). */
export interface Score {
  cp?: number;
  mate?: number;
  bound?: 'lowerbound' | 'upperbound';
}

export interface Position {
  /** The position as FEN; the start position when left out. */
  fen?: string;
  /** Moves played from it, in UCI notation: ["e2e4", "e7e5", "e7e8q"]. */
  moves?: string[];
}

export interface BestMoveOptions extends Position {
  /** Think time in milliseconds. */
  movetime?: number;
  /** Search depth, 1..254. */
  depth?: number;
  /** Node limit. */
  nodes?: number;
  /** Play at this level, 800..1700 on the scale of Stockfish's UCI_Elo, instead of full strength. */
  elo?: number;
}

export interface BestMove {
  /** The move in UCI notation, or "0000" when the side to move has none. */
  bestmove: string;
  /** The expected reply, if the engine has one. */
  ponder: string | null;
  score: Score | null;
  depth: number;
  pv: string[];
}

export interface AnalyseOptions extends Position {
  /** Search depth, 1..254 (required). */
  depth: number;
  /** How many best lines, 1..256 (default 1). */
  lines?: number;
}

export interface Line {
  multipv: number;
  depth: number;
  score: Score;
  pv: string[];
}

export interface Info {
  depth: number;
  seldepth?: number;
  multipv: number;
  score: Score | null;
  nodes: number;
  nps?: number;
  time?: number;
  hashfull?: number;
  pv: string[];
}

export class Engine {
  /** Sends one raw UCI line. Throws KestrumError for a non-string, a line break, or an ended engine. */
  send(line: string): void;
  /** Calls listener with every line the engine writes. Returns a function that removes it. */
  onLine(listener: (line: string) => void): () => void;
  /** Calls listener if the engine's worker crashes. Returns a function that removes it. */
  onError(listener: (error: KestrumError) => void): () => void;
  /** Resolves once the engine answers "isready". */
  ready(): Promise<void>;
  /** The engine's move for a position within a limit (movetime, depth or nodes), optionally at a level. */
  bestMove(options: BestMoveOptions): Promise<BestMove>;
  /** The best `lines` lines of a position searched to `depth`, best first. */
  analyse(options: AnalyseOptions): Promise<Line[]>;
  /** Stops the running search; resolves with its "bestmove" line, or null when none ran. */
  stop(): Promise<string | null>;
  /** Ends the engine and its worker. */
  quit(): Promise<void>;
}

/** Starts an engine; resolves once it has answered "uci" and "isready". */
export function startEngine(options?: StartOptions): Promise<Engine>;

/** Reads an "info ... pv ..." line; null for any other line. */
export function parseInfo(line: string): Info | null;
