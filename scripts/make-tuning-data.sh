#!/bin/sh
# Self-play games of Kestrum for the evaluation tuner, and their positions.
#   scripts/make-tuning-data.sh [ENGINE] [GAMES] [OUT_DIR]
# Environment: CONCURRENCY (games at once, default 2), TC (default 1000+10),
# SEED (default 1), PLIES (random opening plies, at most; default 10).
# Writes OUT_DIR/games.pgn (appended as games end, so a run can be stopped and
# its games kept) and OUT_DIR/positions.txt, which the tuner reads.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
engine=${1:-$here/build/kestrum-uci}
games=${2:-2000}
out=${3:-$here/build/tuning-data}
mkdir -p "$out"
[ -d "$here/tests/e2e/node_modules/chess.js" ] || (cd "$here/tests/e2e" && npm ci)
start=$(date +%s)
node "$here/tests/e2e/referee.js" --engine "$engine" --protocol standard \
  --games "$games" --tc "${TC:-1000+10}" --seed "${SEED:-1}" --opening-plies "${PLIES:-10}" \
  --concurrency "${CONCURRENCY:-2}" --max-plies 400 --pgn "$out/games.pgn" > "$out/referee.log" || true
node "$here/tools/tuner/pgn-positions.js" "$out/games.pgn" > "$out/positions.txt"
echo "$(wc -l < "$out/positions.txt") positions in $(( $(date +%s) - start )) s: $out/positions.txt"
