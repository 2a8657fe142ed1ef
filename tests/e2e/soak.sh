#!/usr/bin/env bash
# Long self-play run of an engine under the referee.
# usage: tests/e2e/soak.sh ENGINE [GAMES] [BASE_MS+INC_MS] [CONCURRENCY] [SEED] [-- extra referee flags]
#
# SOAK_DIALECT=standard plays the standard dialect (engine started with
# --standard-uci, exact bestmove form, pondering allowed) with stop and ponder
# traffic at SOAK_STOP_RATE (default 0.1) and SOAK_PONDER_RATE (default 0.5).
# SOAK_MOVETIME=MS plays "go movetime MS" instead of the clock.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [[ $# -lt 1 || "$1" == "-h" || "$1" == "--help" ]]; then
  echo "usage: $0 ENGINE [GAMES=100] [TC=200+10] [CONCURRENCY=1] [SEED=1] [-- extra referee flags]" >&2
  exit 2
fi

engine="$1"; shift
games="${1:-100}"; [[ $# -gt 0 ]] && shift
tc="${1:-200+10}"; [[ $# -gt 0 ]] && shift
concurrency="${1:-1}"; [[ $# -gt 0 ]] && shift
seed="${1:-1}"; [[ $# -gt 0 ]] && shift
[[ "${1:-}" == "--" ]] && shift

# Resolve relative to the caller, since the referee runs from its own folder.
if [[ "$engine" != /* ]]; then engine="$PWD/$engine"; fi
if [[ ! -x "$engine" ]]; then
  echo "soak: engine not found or not executable: $engine" >&2
  exit 2
fi

if [[ ! -d "$here/node_modules/chess.js" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

preset=()
case "${SOAK_DIALECT:-default}" in
  default) ;;
  standard)
    preset+=(--engine-arg --standard-uci --protocol standard --option Ponder=true
             --stop-rate "${SOAK_STOP_RATE:-0.1}" --ponder-rate "${SOAK_PONDER_RATE:-0.5}") ;;
  *) echo "soak: SOAK_DIALECT is default or standard, not ${SOAK_DIALECT}" >&2; exit 2 ;;
esac
if [[ -n "${SOAK_MOVETIME:-}" ]]; then preset+=(--movetime "$SOAK_MOVETIME"); fi

exec node "$here/referee.js" --engine "$engine" --games "$games" --tc "$tc" \
  --concurrency "$concurrency" --seed "$seed" "${preset[@]}" "$@"
