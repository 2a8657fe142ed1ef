#!/usr/bin/env node
// Mate drill: the engine, with a queen, a rook or bishop and knight, plays against
// a bare king that an independent engine defends, from a file of starts, and must
// mate within fifty moves. See README "Mate drill".
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const fs = require('node:fs');
const readline = require('node:readline');
const { Chess } = require('chess.js');
const { findLegalMove } = require('./referee.js');

const USAGE = `usage: mate-drill.js --engine PATH [options]
  --engine PATH           the engine that mates (required)
  --engine-arg ARG        argument for it (repeatable)
  --engine-option N=V     "setoption" for it (repeatable; Threads=1 and Hash=16 are sent first)
  --defender PATH         the engine that defends the bare king (default /usr/games/stockfish)
  --defender-arg ARG      argument for it (repeatable)
  --defender-option N=V   "setoption" for it (repeatable; Threads=1 and Hash=16 are sent first)
  --starts FILE           start positions, EPD with an id (default tests/e2e/mate-drill.epd)
  --movetime MS           "go movetime MS" for every move of both sides (default 300)
  --moves N               the mate must come by the engine's N-th move (default 50)`;

function parseArgs(argv) {
    const o = {
        engineArgs: [],
        engineOptions: [],
        defender: '/usr/games/stockfish',
        defenderArgs: [],
        defenderOptions: [],
        starts: path.join(__dirname, 'mate-drill.epd'),
        movetime: 300,
        moves: 50,
    };
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        const next = () => {
            if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
            return argv[++i];
        };
        const positive = () => {
            const v = Number(next());
            if (!Number.isInteger(v) || v <= 0) throw new Error(`${a} needs a whole number above 0`);
            return v;
        };
        const option = () => {
            const text = next();
            const eq = text.indexOf('=');
            if (eq <= 0) throw new Error(`${a} needs NAME=VALUE, not "${text}"`);
            return [text.slice(0, eq), text.slice(eq + 1)];
        };
        if (a === '--engine') o.engine = next();
        else if (a === '--engine-arg') o.engineArgs.push(next());
        else if (a === '--engine-option') o.engineOptions.push(option());
        else if (a === '--defender') o.defender = next();
        else if (a === '--defender-arg') o.defenderArgs.push(next());
        else if (a === '--defender-option') o.defenderOptions.push(option());
        else if (a === '--starts') o.starts = next();
        else if (a === '--movetime') o.movetime = positive();
        else if (a === '--moves') o.moves = positive();
        else if (a === '-h' || a === '--help') {
            console.log(USAGE);
            process.exit(0);
        } else throw new Error(`unknown argument ${a}`);
    }
    if (!o.engine) throw new Error('--engine is required');
    return o;
}

// The pieces of one side as "KQ", "KR", "KBN": kings first, then by value.
function material(chess, colour) {
    const order = 'kqrbnp';
    const pieces = chess
        .board()
        .flat()
        .filter((sq) => sq && sq.color === colour)
        .map((sq) => sq.type)
        .sort((x, y) => order.indexOf(x) - order.indexOf(y));
    return pieces.join('').toUpperCase();
}

// The starts of an EPD file: four FEN fields, then operations of which `id "..."`
// names the start. One side must have a bare king, the other more.
function parseStarts(text, name = 'starts') {
    const starts = [];
    String(text)
        .split('\n')
        .forEach((raw, i) => {
            const line = raw.trim();
            if (!line || line.startsWith('#')) return;
            const where = `${name}:${i + 1}`;
            const fields = line.split(/\s+/);
            const fen = [...fields.slice(0, 4), '0', '1'].join(' ');
            const id = (/\bid\s+"([^"]*)"/.exec(line) || [])[1] || `start ${starts.length + 1}`;
            let chess;
            try {
                chess = new Chess(fen);
            } catch (e) {
                throw new Error(`${where}: bad position "${line}": ${e.message}`);
            }
            if (chess.isGameOver()) throw new Error(`${where}: the game is already over in "${fen}"`);
            const white = material(chess, 'w');
            const black = material(chess, 'b');
            if ((white === 'K') === (black === 'K'))
                throw new Error(`${where}: one side must have a bare king and the other more ("${fen}")`);
            const attacker = white === 'K' ? 'b' : 'w';
            starts.push({ fen, id, attacker, label: `${attacker === 'w' ? white : black}K` });
        });
    if (starts.length === 0) throw new Error(`${name}: no starts`);
    return starts;
}

// Plays one start: moveFor(role, fen, moves) answers with the move of the side to
// move ('engine' for the side with the pieces, 'defender' for the bare king).
// Ends at mate, at any draw (stalemate, repetition, the bare king taking a piece),
// at an illegal move, or when the engine has made `limit` moves without mate.
async function playStart(start, moveFor, limit) {
    const chess = new Chess(start.fen);
    const moves = [];
    let engineMoves = 0;
    const end = (mated, reason) => ({ mated, reason, engineMoves, moves, san: chess.history() });
    for (;;) {
        const role = chess.turn() === start.attacker ? 'engine' : 'defender';
        if (role === 'engine' && engineMoves === limit) return end(false, `no mate in ${limit} moves`);
        const text = String(await moveFor(role, start.fen, moves.slice()));
        const move = findLegalMove(chess, text);
        if (!move) return end(false, `the ${role} played "${text}", not a legal move`);
        chess.move(move);
        moves.push(move.lan);
        if (role === 'engine') engineMoves++;
        if (chess.isCheckmate()) return end(true, 'mate');
        if (chess.isStalemate()) return end(false, 'stalemate');
        if (move.captured) return end(false, `the bare king took the ${{ q: 'queen', r: 'rook', b: 'bishop', n: 'knight' }[move.captured]}`);
        if (chess.isThreefoldRepetition()) return end(false, 'threefold repetition');
    }
}

// SAN with move numbers, "1... Kd6 2. Qa4" when Black moves first.
function numbered(fen, san) {
    const whiteFirst = fen.split(' ')[1] === 'w';
    const parts = [];
    san.forEach((m, i) => {
        const white = whiteFirst === (i % 2 === 0);
        const number = Math.floor((i + (whiteFirst ? 0 : 1)) / 2) + 1;
        if (white) parts.push(`${number}. ${m}`);
        else parts.push(i === 0 ? `${number}... ${m}` : m);
    });
    return parts.join(' ');
}

function formatResult(index, total, start, r) {
    const head = `${index}/${total} ${start.id} (${start.fen.split(' ').slice(0, 4).join(' ')}):`;
    const what = r.mated ? `mated in ${r.engineMoves}` : `not mated (${r.reason}) after ${r.engineMoves} moves`;
    return `${head} ${what}: ${numbered(start.fen, r.san)}`;
}

// One line per kind of material, then the total.
function summarize(entries) {
    const lines = [];
    const labels = [...new Set(entries.map((e) => e.start.label))];
    for (const label of labels) {
        const mine = entries.filter((e) => e.start.label === label);
        const mated = mine.filter((e) => e.result.mated).map((e) => e.result.engineMoves);
        const range = mated.length
            ? `, moves ${Math.min(...mated)}..${Math.max(...mated)} (mean ${(mated.reduce((a, b) => a + b, 0) / mated.length).toFixed(1)})`
            : '';
        lines.push(`${label}: ${mated.length} of ${mine.length} mated${range}`);
    }
    const all = entries.filter((e) => e.result.mated).length;
    lines.push(`mated ${all} of ${entries.length}${all === entries.length ? '' : `; not mated: ${entries.filter((e) => !e.result.mated).map((e) => e.start.id).join('; ')}`}`);
    return lines;
}

// One UCI engine: lines in, lines out.
class Uci {
    constructor(file, args) {
        this.name = file;
        this.proc = spawn(file, args, { stdio: ['pipe', 'pipe', 'inherit'] });
        this.waiters = [];
        this.exited = false;
        this.proc.stdin.on('error', () => {});
        this.proc.on('error', (e) => this.fail(new Error(`${file}: ${e.message}`)));
        this.proc.on('exit', () => this.fail(new Error(`${file} exited`)));
        readline.createInterface({ input: this.proc.stdout }).on('line', (line) => {
            for (const w of [...this.waiters]) w.onLine(line);
        });
    }
    fail(error) {
        this.exited = true;
        for (const w of [...this.waiters]) w.reject(error);
    }
    send(line) {
        if (!this.exited) this.proc.stdin.write(line + '\n');
    }
    // Resolves with the first line that `done` accepts.
    until(done, what, ms) {
        return new Promise((resolve, reject) => {
            if (this.exited) return reject(new Error(`${this.name} is not running`));
            const finish = (f) => {
                clearTimeout(timer);
                this.waiters = this.waiters.filter((x) => x !== w);
                f();
            };
            const w = {
                onLine: (line) => done(line) && finish(() => resolve(line)),
                reject: (e) => finish(() => reject(e)),
            };
            const timer = setTimeout(() => w.reject(new Error(`${this.name}: no "${what}" within ${ms} ms`)), ms);
            this.waiters.push(w);
        });
    }
    async start(options) {
        this.send('uci');
        await this.until((l) => l.trim() === 'uciok', 'uciok', 10000);
        for (const [name, value] of options) this.send(`setoption name ${name} value ${value}`);
        await this.ready();
    }
    async ready() {
        this.send('isready');
        await this.until((l) => l.trim() === 'readyok', 'readyok', 10000);
    }
    async bestmove(fen, moves, movetime) {
        this.send(`position fen ${fen}${moves.length ? ' moves ' + moves.join(' ') : ''}`);
        this.send(`go movetime ${movetime}`);
        const line = await this.until((l) => /^bestmove(\s|$)/.test(l.trim()), 'bestmove', movetime + 10000);
        return line.trim().split(/\s+/)[1] || '';
    }
    quit() {
        this.send('quit');
    }
}

async function main() {
    let o;
    let starts;
    try {
        o = parseArgs(process.argv.slice(2));
        starts = parseStarts(fs.readFileSync(o.starts, 'utf8'), o.starts);
    } catch (e) {
        console.error(`mate-drill: ${e.message}\n${USAGE}`);
        process.exit(2);
    }
    const base = [['Threads', 1], ['Hash', 16]];
    const sides = {
        engine: new Uci(o.engine, o.engineArgs),
        defender: new Uci(o.defender, o.defenderArgs),
    };
    await sides.engine.start([...base, ...o.engineOptions]);
    await sides.defender.start([...base, ...o.defenderOptions]);
    const entries = [];
    for (const [i, start] of starts.entries()) {
        for (const side of Object.values(sides)) {
            side.send('ucinewgame');
            await side.ready();
        }
        const result = await playStart(start, (role, fen, moves) => sides[role].bestmove(fen, moves, o.movetime), o.moves);
        entries.push({ start, result });
        console.log(formatResult(i + 1, starts.length, start, result));
    }
    for (const line of summarize(entries)) console.log(line);
    for (const side of Object.values(sides)) side.quit();
    process.exitCode = entries.every((e) => e.result.mated) ? 0 : 1;
}

if (require.main === module) {
    main().catch((e) => {
        console.error(`mate-drill: ${e.message}`);
        process.exit(3);
    });
}

module.exports = { parseStarts, playStart, numbered, summarize, material };
