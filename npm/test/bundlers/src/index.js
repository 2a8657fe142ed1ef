// The page of a new web app: the package imported by its name, as its README
// shows, built by each bundler with no settings of its own.
import { startEngine } from 'kestrum';

const show = (text) => {
  document.getElementById('move').textContent = text;
};

startEngine()
  .then(async (engine) => {
    const { bestmove, score } = await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 4 });
    await engine.quit();
    show(`${bestmove} ${JSON.stringify(score)}`);
  })
  .catch((error) => show(`error: ${error.message}`));
