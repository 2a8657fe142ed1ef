'use strict';
// One slot's process: plays the pairs it is sent with the referee's game loop.

const { runMatch, PairTally } = require('../../../tests/e2e/referee.js');

process.on('message', async (msg) => {
  if (msg.type !== 'pair') return;
  try {
    const { games } = await runMatch(msg.opts, () => {});
    let points = 0;
    let played = 0;
    const failures = [];
    for (const game of games) {
      const p = PairTally.pointsOfA(game);
      if (p !== null) { points += p; played++; }
      for (const f of game.failures) failures.push(`game ${game.index + 1} ${f.kind}: ${f.message}`);
    }
    process.send({ type: 'done', id: msg.id, outcome: { points, games: played, failures,
      results: games.map((g) => `${g.white === 'A' ? '+' : '-'}${g.result}`) } });
  } catch (e) {
    process.send({ type: 'error', id: msg.id, error: String(e.stack || e) });
  }
});
process.on('disconnect', () => process.exit(0));
