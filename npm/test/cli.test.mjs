// The command-line program: the engine's own subcommands and signatures through
// the wasm build, as a user runs them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const cli = fileURLToPath(new URL('../bin/kestrum.js', import.meta.url));
const cliUci = fileURLToPath(new URL('../bin/kestrum-uci.js', import.meta.url));
const run = (args, input = '', program = cli) =>
  spawnSync(process.execPath, [program, ...args], { input, encoding: 'utf8', timeout: 120000 });

test('bench gives the search signature 28211512', () => {
  const result = run(['bench']);
  assert.equal(result.status, 0, result.stderr);
  assert.match(result.stdout, /^Nodes searched {2}: 28211512$/m);
});

test('perft counts match the known ones', () => {
  const cases = [
    [['perft', '4'], 197281],
    // Kiwipete: castling, en passant and promotions.
    [['perft', '3', 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1'], 97862],
    [['perft', '4', '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1'], 43238],
    [['perft', '3', 'r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1'], 9467],
  ];
  for (const [args, nodes] of cases) {
    const result = run(args);
    assert.equal(result.status, 0, result.stderr);
    assert.match(result.stdout, new RegExp(`^Nodes searched: ${nodes}$`, 'm'), args.join(' '));
  }
});

test('arguments and errors as the native program has them', () => {
  assert.match(run(['--version']).stdout, /^Kestrum 1\.0\.0$/m);
  const help = run(['--help']).stdout;
  assert.match(help, /kestrum perft DEPTH \[FEN\]/);
  // The options' ranges as this build offers them: one thread here.
  const offered = run(['--standard-uci'], 'uci\nquit\n').stdout;
  for (const name of ['Threads', 'MultiPV']) {
    const [, min, max] = new RegExp(`^option name ${name} type spin default \\d+ min (\\d+) max (\\d+)$`, 'm').exec(offered);
    assert.match(help, new RegExp(`^  ${name} +${min}\\.\\.${max} `, 'm'), name);
  }
  const bad = run(['--bogus']);
  assert.equal(bad.status, 2);
  assert.match(bad.stderr, /unknown argument '--bogus'/);
  const badDepth = run(['perft', 'x']);
  assert.notEqual(badDepth.status, 0);
  assert.match(badDepth.stderr, /usage: kestrum perft DEPTH/);
});

test('both dialects: the default one by default, standard UCI as kestrum-uci or with --standard-uci', () => {
  const session = 'uci\nisready\nposition startpos\ngo depth 3\nucinewgame\nquit\n';
  const standardLine = /^option name MultiPV /m;
  const plain = run([], 'uci\nucinewgame\nquit\n');
  assert.equal(plain.status, 0);
  assert.doesNotMatch(plain.stdout, standardLine);
  // The default dialect answers ucinewgame with readyok.
  assert.match(plain.stdout, /uciok\nreadyok\n$/);
  for (const [args, program] of [[['--standard-uci'], cli], [[], cliUci]]) {
    const result = run(args, session, program);
    assert.equal(result.status, 0, result.stderr);
    assert.match(result.stdout, standardLine);
    assert.match(result.stdout, /^bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]$/m);
  }
});

test('the end of input: the default dialect says EOF on standard error, the standard one ends quietly', () => {
  const plain = run([], 'isready\n');
  assert.equal(plain.status, 0);
  assert.equal(plain.stdout, 'readyok\n');
  assert.equal(plain.stderr, 'EOF\n');
  const standard = run(['--standard-uci'], 'isready');
  assert.equal(standard.status, 0);
  assert.equal(standard.stdout, 'readyok\n');
  assert.equal(standard.stderr, '');
});
