#!/usr/bin/env node
// Draw audit: which games in referee PGNs were drawn by threefold repetition or the
// fifty-move rule while the audited side stood clearly better, judged by an
// independent engine, and whether that side had a move that kept its own score
// without repeating. See README "Draw audit".
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const readline = require('node:readline');
const { Chess } = require('chess.js');

const USAGE = `usage: draw-audit.js --pgn FILE [--pgn FILE ...] --oracle PATH [options]
  --pgn FILE            referee PGN (repeatable)
  --side PREFIX         the audited side: the player whose name starts with PREFIX (default "A ")
  --oracle PATH         independent UCI engine that scores each drawn position
  --oracle-depth D      its search depth (default 18)
  --margin CP           "clearly better": this many centipawns or more (default 150)
  --engine PATH         the audited engine: for each such draw, its own score of its best
                        move that repeats no earlier position, at its last turns before the draw
  --engine-arg ARG      argument for --engine (repeatable)
  --engine-movetime MS  its search time for each turn (default 1000)
  --plies N             how many plies before the draw to look at for --engine (default 8)`;

function parseArgs(argv) {
    const o = { pgn: [], side: 'A ', oracleDepth: 18, margin: 150, engineArgs: [], engineMovetime: 1000, plies: 8 };
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        const next = () => {
            if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
            return argv[++i];
        };
        const int = () => {
            const v = Number(next());
            if (!Number.isInteger(v) || v < 0) throw new Error(`${a} needs a whole number`);
            return v;
        };
        if (a === '--pgn') o.pgn.push(next());
        else if (a === '--side') o.side = next();
        else if (a === '--oracle') o.oracle = next();
        else if (a === '--oracle-depth') o.oracleDepth = int();
        else if (a === '--margin') o.margin = int();
        else if (a === '--engine') o.engine = next();
        else if (a === '--engine-arg') o.engineArgs.push(next());
        else if (a === '--engine-movetime') o.engineMovetime = int();
        else if (a === '--plies') o.plies = int();
        else if (a === '-h' || a === '--help') {
            console.log(USAGE);
            process.exit(0);
        } else throw new Error(`unknown argument ${a}`);
    }
    if (o.pgn.length === 0 || !o.oracle) throw new Error('--pgn and --oracle are required');
    return o;
}

// One UCI engine: lines in, lines out, a search's last score.
class Uci {
    constructor(path, args) {
        this.proc = spawn(path, args, { stdio: ['pipe', 'pipe', 'inherit'] });
        this.waiters = [];
        this.exited = false;
        this.proc.on('exit', () => {
            this.exited = true;
            for (const w of this.waiters) w.reject(new Error(`${path} exited`));
        });
        readline.createInterface({ input: this.proc.stdout }).on('line', (line) => {
            for (const w of [...this.waiters]) w.onLine(line);
        });
    }
    send(line) {
        this.proc.stdin.write(line + '\n');
    }
    // Resolves with every line up to and including the first that `done` accepts.
    until(done, ms = 600000) {
        return new Promise((resolve, reject) => {
            const lines = [];
            const w = {
                onLine: (line) => {
                    lines.push(line);
                    if (done(line)) finish(() => resolve(lines));
                },
                reject: (e) => finish(() => reject(e)),
            };
            const timer = setTimeout(() => w.reject(new Error('no answer in time')), ms);
            const finish = (f) => {
                clearTimeout(timer);
                this.waiters = this.waiters.filter((x) => x !== w);
                f();
            };
            if (this.exited) return reject(new Error('engine exited'));
            this.waiters.push(w);
        });
    }
    async start(options) {
        this.send('uci');
        await this.until((l) => l === 'uciok');
        for (const [name, value] of options) this.send(`setoption name ${name} value ${value}`);
        this.send('isready');
        await this.until((l) => l === 'readyok');
    }
    // The last score of a search, in centipawns for the side to move (mates as +-100000).
    async score(position, go) {
        this.send(position);
        this.send(go);
        const lines = await this.until((l) => l.startsWith('bestmove'));
        let score = null;
        for (const l of lines) {
            const m = / score (cp|mate) (-?\d+)/.exec(l);
            if (m && !/ (lowerbound|upperbound)/.test(l))
                score = m[1] === 'cp' ? Number(m[2]) : Math.sign(Number(m[2]) || -1) * 100000;
        }
        return score;
    }
    quit() {
        if (!this.exited) this.send('quit');
    }
}

const tag = (text, name) => (new RegExp(`\\[${name} "([^"]*)"\\]`).exec(text) || [])[1];
const key = (fen) => fen.split(' ').slice(0, 4).join(' ');
const uciMove = (m) => m.from + m.to + (m.promotion || '');

// The games of a PGN file, each with its headers and its moves replayed.
function readGames(file) {
    const text = fs.readFileSync(file, 'utf8');
    return text
        .split(/\n(?=\[Event )/)
        .filter((g) => g.trim())
        .map((g) => {
            const chess = new Chess();
            chess.loadPgn(g);
            const start = tag(g, 'FEN') || new Chess().fen();
            return {
                file,
                round: tag(g, 'Round'),
                white: tag(g, 'White') || '',
                black: tag(g, 'Black') || '',
                result: tag(g, 'Result'),
                termination: tag(g, 'Termination') || '',
                start,
                moves: chess.history({ verbose: true }),
            };
        });
}

// The audited side's turns in the last `plies` plies: the game up to there and the
// moves that lead to no position the game has already had.
function lastTurns(game, colour, plies) {
    const turns = [];
    const seen = new Set([key(game.start)]);
    const chess = new Chess(game.start);
    game.moves.forEach((move, ply) => {
        if (ply >= game.moves.length - plies && chess.turn() === colour) {
            const fresh = chess
                .moves({ verbose: true })
                .filter((m) => {
                    chess.move(m);
                    const again = seen.has(key(chess.fen()));
                    chess.undo();
                    return !again;
                })
                .map(uciMove);
            turns.push({ ply, played: uciMove(move), history: game.moves.slice(0, ply).map(uciMove), fresh });
        }
        chess.move(move);
        seen.add(key(chess.fen()));
    });
    return turns;
}

async function main() {
    let o;
    try {
        o = parseArgs(process.argv.slice(2));
    } catch (e) {
        console.error(`draw-audit: ${e.message}\n${USAGE}`);
        process.exit(2);
    }
    const oracle = new Uci(o.oracle, []);
    await oracle.start([['Hash', 64], ['Threads', 1]]);
    const engine = o.engine ? new Uci(o.engine, o.engineArgs) : null;
    if (engine) await engine.start([['Hash', 16]]);

    let games = 0;
    let draws = 0;
    let better = 0;
    let avoidable = 0;
    for (const file of o.pgn) {
        for (const game of readGames(file)) {
            games++;
            if (!/repetition|fifty/.test(game.termination)) continue;
            draws++;
            const colour = game.white.startsWith(o.side) ? 'w' : game.black.startsWith(o.side) ? 'b' : null;
            if (!colour) throw new Error(`${file} round ${game.round}: neither player is "${o.side}..."`);
            const end = new Chess(game.start);
            for (const m of game.moves) end.move(m);
            const cp = await oracle.score(`position fen ${end.fen()}`, `go depth ${o.oracleDepth}`);
            const forSide = end.turn() === colour ? cp : -cp;
            const where = `${file} round ${game.round} (${game.termination}, ${colour === 'w' ? 'white' : 'black'})`;
            if (forSide < o.margin) continue;
            better++;
            let line = `${where}: scored ${forSide > 0 ? '+' : ''}${forSide} cp for the side by the oracle`;
            if (engine) {
                let best = -Infinity;
                for (const turn of lastTurns(game, colour, o.plies)) {
                    if (turn.fresh.length === 0) continue;
                    const position = `position fen ${game.start}${turn.history.length ? ' moves ' + turn.history.join(' ') : ''}`;
                    engine.send('ucinewgame');
                    const own = await engine.score(position, `go movetime ${o.engineMovetime} searchmoves ${turn.fresh.join(' ')}`);
                    if (own !== null) best = Math.max(best, own);
                }
                const kept = best >= o.margin;
                if (kept) avoidable++;
                line += `; its own best non-repeating move ${Number.isFinite(best) ? best + ' cp' : 'none'}${kept ? ' (avoidable)' : ''}`;
            }
            console.log(line);
        }
    }
    console.log(
        `games ${games}, drawn by repetition or fifty moves ${draws}, of them with the side at +${o.margin} cp or better ${better}` +
            (engine ? `, avoidable by its own score ${avoidable}` : ''),
    );
    oracle.quit();
    if (engine) engine.quit();
}

main().catch((e) => {
    console.error(`draw-audit: ${e.message}`);
    process.exit(1);
});
