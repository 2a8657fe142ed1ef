#!/bin/sh
# The network's training data: the game search against itself at a fixed node budget
# (tools/datagen), the games started from the balanced openings and from random plies.
#   scripts/make-network-data.sh [OUT_DIR] [POSITIONS]
# Environment: PROCESSES (default: every core), NODES (a move, default 5000), SEED
# (default 1), DATAGEN (the generator, default build/tools/datagen/kestrum_datagen).
# The same command with the same settings resumes a run that was stopped; the data
# is the same for a seed, a node budget and a number of processes.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/network-data}
positions=${2:-20000000}
datagen=${DATAGEN:-$here/build/tools/datagen/kestrum_datagen}
[ -x "$datagen" ] || { echo "no $datagen: build first (cmake --build build)" >&2; exit 2; }
exec "$datagen" --out "$out" --positions "$positions" --processes "${PROCESSES:-$(nproc)}" \
  --nodes "${NODES:-5000}" --seed "${SEED:-1}" --openings "$here/tests/e2e/openings/balanced.epd" \
  --progress-seconds 30
