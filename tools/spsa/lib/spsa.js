'use strict';
// Simultaneous perturbation stochastic approximation over integer search
// constants, with games as the noisy measurement. At iteration k every
// parameter is moved by +c_k or -c_k at once (a random sign each), theta+
// plays theta- a pair of games, and the score difference y, from theta+'s
// side and in -1..1, estimates the gradient along the perturbation:
//
//   c_k = c / (k + 1)^gamma         a_k = a / (A + k + 1)^alpha
//   theta_i += a_k * y / (c_k * delta_i)
//
// Each parameter gives c_end and r_end, its perturbation and learning rate at
// the last planned iteration N: c = c_end N^gamma and a = r_end c_end^2
// (A + N)^alpha, so that a decisive last pair moves it by r_end * c_end.

const DEFAULTS = { alpha: 0.602, gamma: 0.101, stability: 0.1, rEnd: 0.1, seed: 1 };

// A configuration made whole and checked: a bad one is refused with a message
// naming what is wrong, never half used.
function normaliseConfig(given) {
  if (!given || typeof given !== 'object') throw new Error('the configuration must be an object');
  const config = { ...DEFAULTS, ...given };
  const positive = (name, v) => {
    if (!(typeof v === 'number' && Number.isFinite(v) && v > 0)) throw new Error(`${name} must be a positive number, not ${v}`);
  };
  if (!Number.isInteger(config.iterations) || config.iterations < 1) {
    throw new Error(`iterations must be a positive integer, not ${config.iterations}`);
  }
  positive('alpha', config.alpha);
  positive('gamma', config.gamma);
  positive('rEnd', config.rEnd);
  if (!(config.stability >= 0)) throw new Error(`stability must be >= 0, not ${config.stability}`);
  if (!Number.isInteger(config.seed)) throw new Error(`seed must be an integer, not ${config.seed}`);
  if (!Array.isArray(config.params) || config.params.length === 0) throw new Error('params must be a non-empty list');
  const names = new Set();
  config.params = config.params.map((p) => {
    const q = { rEnd: config.rEnd, ...p };
    if (typeof q.name !== 'string' || !/^[A-Za-z_]\w*$/.test(q.name)) throw new Error(`bad parameter name ${q.name}`);
    if (names.has(q.name)) throw new Error(`parameter ${q.name} given twice`);
    names.add(q.name);
    for (const key of ['start', 'min', 'max']) {
      if (!Number.isInteger(q[key])) throw new Error(`${q.name}: ${key} must be an integer, not ${q[key]}`);
    }
    if (!(q.min <= q.start && q.start <= q.max)) throw new Error(`${q.name}: start ${q.start} is outside ${q.min}..${q.max}`);
    positive(`${q.name}: cEnd`, q.cEnd);
    positive(`${q.name}: rEnd`, q.rEnd);
    // Rounded to integers, a smaller perturbation would often play a side against itself.
    if (q.cEnd < 0.5) throw new Error(`${q.name}: cEnd must be at least 0.5, not ${q.cEnd}`);
    return q;
  });
  return config;
}

// The A of a_k: a share of the planned iterations, so that the first steps are
// not much larger than the later ones.
function stabilityConstant(config) {
  return config.stability * config.iterations;
}

// c_k and a_k of every parameter at iteration k (from 0).
function gains(config, k) {
  const n = config.iterations;
  const big = stabilityConstant(config);
  return config.params.map((p) => {
    const c = p.cEnd * n ** config.gamma;
    const a = p.rEnd * p.cEnd ** 2 * (big + n) ** config.alpha;
    return { c: c / (k + 1) ** config.gamma, a: a / (big + k + 1) ** config.alpha };
  });
}

// A 32-bit mix of seed and k: each iteration's signs follow from the seed and
// its number alone, so that a resumed run draws what the whole run would have.
function mix(seed, k, salt) {
  let h = (Math.imul(seed >>> 0, 0x9e3779b1) ^ Math.imul(k + 1, 0x85ebca77) ^ Math.imul(salt + 1, 0xc2b2ae3d)) >>> 0;
  h = Math.imul(h ^ (h >>> 16), 0x7feb352d) >>> 0;
  h = Math.imul(h ^ (h >>> 15), 0x846ca68b) >>> 0;
  return (h ^ (h >>> 16)) >>> 0;
}

function perturbation(seed, k, count) {
  return Array.from({ length: count }, (_, i) => (mix(seed, k, i) & 1 ? 1 : -1));
}

// Which opening of the list iteration k plays: its own draw, not k in order,
// so that the runs of two seeds do not meet the same positions in step.
function openingIndex(seed, k, count) {
  return mix(seed, k, 0x5eed) % count;
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The two sides of iteration k as the engine takes them: whole numbers within range.
function sides(config, theta, k, delta) {
  const g = gains(config, k);
  const side = (sign) =>
    config.params.map((p, i) => clamp(Math.round(theta[i] + sign * g[i].c * delta[i]), p.min, p.max));
  return { plus: side(1), minus: side(-1) };
}

// theta after iteration k, whose pair ended y (theta+'s points less theta-'s,
// over the games played, in -1..1). Kept within range, and real: rounding
// happens only when a side is played.
function update(config, theta, k, delta, y) {
  if (typeof y !== 'number' || !(y >= -1 && y <= 1)) throw new Error(`a score difference is within -1..1, not ${y}`);
  const g = gains(config, k);
  return config.params.map((p, i) => clamp(theta[i] + (g[i].a * y) / (g[i].c * delta[i]), p.min, p.max));
}

// y of a pair from theta+'s points and the number of games with a result.
function scoreDifference(points, games) {
  if (games === 0) return null;
  return (2 * points - games) / games;
}

function startTheta(config) {
  return config.params.map((p) => p.start);
}

// ---------------------------------------------------------------- the log
// One JSON object a line: a header with the configuration, then one line per
// finished iteration with everything needed to replay or check it.

function headerLine(config) {
  return JSON.stringify({ type: 'spsa', version: 1, config });
}

function iterationLine(record) {
  return JSON.stringify({ type: 'iteration', ...record });
}

// The run a log describes: its configuration, its iterations, theta after the
// last of them and the number the next one takes. A line cut by a stop in the
// middle of a write (the last one) is left out; any other bad line is an error.
function readLog(text) {
  const lines = String(text).split('\n').filter((l) => l.trim() !== '');
  if (lines.length === 0) throw new Error('the log is empty');
  const parse = (line, number, last) => {
    try {
      return JSON.parse(line);
    } catch (e) {
      if (last) return null;
      throw new Error(`log line ${number} is not JSON: ${e.message}`);
    }
  };
  const header = parse(lines[0], 1, false);
  if (!header || header.type !== 'spsa' || header.version !== 1) throw new Error('log line 1 is not an SPSA header');
  const config = normaliseConfig(header.config);
  const iterations = [];
  for (let i = 1; i < lines.length; i++) {
    const r = parse(lines[i], i + 1, i === lines.length - 1);
    if (r === null) break;
    if (r.type !== 'iteration' || !Number.isInteger(r.k) || !Array.isArray(r.theta) ||
        r.theta.length !== config.params.length) {
      throw new Error(`log line ${i + 1} is not an iteration of this run`);
    }
    iterations.push(r);
  }
  const theta = iterations.length ? iterations[iterations.length - 1].theta : startTheta(config);
  const nextK = iterations.reduce((m, r) => Math.max(m, r.k + 1), 0);
  return { config, iterations, theta, nextK };
}

// The mean theta over the iterations from a share of the run on (iterate
// averaging): less of the last pairs' noise than the last theta alone.
function averageTheta(run, fromShare) {
  const from = Math.floor(run.iterations.length * fromShare);
  const tail = run.iterations.slice(from);
  if (tail.length === 0) return run.theta.slice();
  return run.config.params.map((_, i) => tail.reduce((s, r) => s + r.theta[i], 0) / tail.length);
}

// ---------------------------------------------------------------- the results

function valuesTable(config, theta) {
  const rows = config.params.map((p, i) =>
    `| \`${p.name}\` | ${p.start} | ${Math.round(theta[i])} | ${theta[i].toFixed(2)} |`);
  return ['| parameter | start | tuned | theta |', '| --- | --- | --- | --- |', ...rows].join('\n');
}

// theta after every step-th finished iteration (and the last), as rows of a table:
// how each parameter travelled.
function historyTable(run, step) {
  const names = run.config.params.map((p) => p.name);
  const rows = [`| iterations | ${names.join(' | ')} |`, `| --- |${' --- |'.repeat(names.length)}`];
  rows.push(`| 0 | ${run.config.params.map((p) => p.start).join(' | ')} |`);
  run.iterations.forEach((r, i) => {
    if ((i + 1) % step === 0 || i === run.iterations.length - 1) {
      rows.push(`| ${i + 1} | ${r.theta.map((v) => v.toFixed(1)).join(' | ')} |`);
    }
  });
  return rows.join('\n');
}

// parameters.h with each tuned constant's value replaced by its rounded theta.
// A parameter the header does not declare as one integer constant is an error.
function patchHeader(headerText, config, theta) {
  let text = headerText;
  config.params.forEach((p, i) => {
    const declaration = new RegExp(`^((?:KESTRUM_TUNABLE|inline constexpr) int ${p.name} = )(-?\\d+)(;)`, 'm');
    if (!declaration.test(text)) throw new Error(`parameters.h declares no integer constant ${p.name}`);
    text = text.replace(declaration, `$1${Math.round(theta[i])}$3`);
  });
  return text;
}

module.exports = {
  DEFAULTS,
  normaliseConfig,
  stabilityConstant,
  gains,
  perturbation,
  openingIndex,
  sides,
  update,
  scoreDifference,
  startTheta,
  headerLine,
  iterationLine,
  readLog,
  averageTheta,
  valuesTable,
  historyTable,
  patchHeader,
};
