#!/usr/bin/env bash
# Installs what the tests need and the machine lacks (scripts/install-deps.sh), then
# builds and runs every test: the Release build with the deep perft counts, its
# Debian package installed, checked and removed, the
# unit and end-to-end tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# the overlapping-command tests under ThreadSanitizer, self-play games through an
# independent referee, the collection review (kestrum analyse and its Redis queue), the WebAssembly build with its npm package (in Node and in
# Chromium), the web page in Chromium, the builds for other targets under emulators
# (scripts/test-cross.sh), and a bounded fuzzing run.
#
#   scripts/test-all.sh            everything
#   scripts/test-all.sh quick      the Release build's tests only
#
# FUZZ_SECONDS (default 60) bounds each fuzz target; GAMES (default 24) and GAMES_SLOW
# (default 8) set the self-play games at 200+10 ms and 2000+20 ms; GAMES_WASM
# (default 16) the WebAssembly engine's games in each dialect.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-all}
jobs=$(nproc 2>/dev/null || echo 2)
step() { printf '\n=== %s\n' "$*"; }
# Ninja for a new build folder; one that README's build command already made keeps
# its generator, which cmake refuses to change.
configure() {
    local dir=$1; shift
    local generator=()
    [ -f "$dir/CMakeCache.txt" ] || ! command -v ninja >/dev/null || generator=(-G Ninja)
    cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}

scripts/install-deps.sh

step "Release build and tests (deep perft included)"
configure build -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
build/kestrum bench >/dev/null
[ "$mode" = quick ] && exit 0

step "Debian package: made, installed, checked, removed, and checked by lintian"
scripts/check-deb.sh build

step "AddressSanitizer + UndefinedBehaviorSanitizer"
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_SANITIZE=address,undefined -DKESTRUM_TESTS=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE deep

step "ThreadSanitizer on the tests that overlap commands with a running search"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_SANITIZE=thread -DKESTRUM_TESTS=ON
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    build-tsan/tests/kestrum_tests --gtest_filter='*Uci*:*Search*:*Overlap*'

step "Self-play through the independent referee"
(cd tests/e2e && npm test)
node tests/e2e/referee.js --engine build/kestrum --games "${GAMES_SLOW:-8}" --tc 2000+20 --seed 1 --concurrency 2
node tests/e2e/referee.js --engine build/kestrum --games "${GAMES:-24}" --tc 200+10 --seed 2 --concurrency 2
# The sanitized engine too: slower, so a slower clock. Then its game search with
# random stops, where its internal checks (KESTRUM_CHECKS) watch the table.
ASAN_OPTIONS=detect_leaks=0 node tests/e2e/referee.js --engine build-asan/kestrum --games 4 --tc 4000+40 --seed 3 --concurrency 2
ASAN_OPTIONS=detect_leaks=0 node tests/e2e/referee.js --engine build-asan/kestrum --engine-arg --standard-uci \
    --protocol standard --movetime 50 --stop-rate 0.3 --games 4 --max-plies 80 --seed 4 --stop-margin 3000 \
    --movetime-margin 3000 --concurrency 2

step "Tuning build: the game search's constants as options, and the SPSA tuner on it"
# Without the profile, for a short build: the options, that their defaults give the
# normal build's bench game, and the tuner's parts and two short pairs through the referee.
configure build-tune -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TUNE=ON -DKESTRUM_PGO=OFF -DKESTRUM_TESTS=ON
cmake --build build-tune -j"$jobs" --target kestrum_tests
build-tune/tests/kestrum_tests --gtest_filter='TunableTest.*:SearchSignatures.*:OptionsDocumented.*'
(cd tools/spsa && npm test && KESTRUM_TUNE_ENGINE="$PWD/../../build-tune/kestrum" \
    KESTRUM_ENGINE="$PWD/../../build/kestrum" npm run test:engine)

step "Real clients: node-uci in both dialects, polyglot's xboard side"
# node-uci comes from the lock file, polyglot from Debian (in /usr/games).
export PATH="$PATH:/usr/games"
KESTRUM_ENGINE="$PWD/build/kestrum" node --test tests/e2e/test/node-uci.test.js
KESTRUM_ENGINE="$PWD/build/kestrum" node --test tests/e2e/test/polyglot.test.js

step "Collection review: kestrum analyse on a committed collection, and its queue on a real redis-server"
# Starts its own redis-server on a loopback port; Stockfish (above) is the oracle of
# the review-quality test.
(cd tools/analyse && KESTRUM_ENGINE="$PWD/../../build/kestrum-uci" npm test)

step "Standard-dialect self-play: go movetime, random stop, ponder and ponderhit"
# GAMES_STANDARD (default 24) sets the number of games.
node tests/e2e/referee.js --engine build/kestrum --engine-arg --standard-uci --protocol standard \
    --option Ponder=true --movetime 20 --stop-rate 0.2 --ponder-rate 0.5 \
    --games "${GAMES_STANDARD:-24}" --max-plies 120 --seed 5 --concurrency 2
# Two search threads under a clock: the time manager, helpers and the shared table.
node tests/e2e/referee.js --engine build/kestrum --engine-arg --standard-uci --protocol standard \
    --option Threads=2 --option Ponder=true --ponder-rate 0.5 --tc 2000+20 \
    --games "${GAMES_THREADS:-6}" --seed 6 --concurrency 1
# The same traffic against the ThreadSanitizer engine: input thread, stop and ponderhit race the search,
# with one thread and with helper threads.
for threads in 1 2; do
    TSAN_OPTIONS=halt_on_error=1 node tests/e2e/referee.js --engine build-tsan/kestrum --engine-arg --standard-uci \
        --protocol standard --option Ponder=true --option Threads=$threads --movetime 50 --stop-rate 0.3 \
        --ponder-rate 0.7 --games 4 --max-plies 80 --seed 21 --stop-margin 3000 --movetime-margin 3000 --concurrency 2
done

step "Chess960 self-play, Stockfish judging every move; levels, MultiPV, threads and pondering"
node tests/e2e/chess960-selfplay.js --engine build/kestrum --games "${GAMES_960:-24}" --nodes 2000 --max-plies 120 \
    --seed 8 --concurrency 2
node tests/e2e/chess960-selfplay.js --engine build/kestrum --games 8 --nodes 3000 --max-plies 80 --seed 9 \
    --option MultiPV=3 --option Threads=2 --option Ponder=true --ponder-rate 0.5 --concurrency 2
node tests/e2e/chess960-selfplay.js --engine build/kestrum --games 8 --nodes 3000 --max-plies 80 --seed 10 \
    --option UCI_LimitStrength=true --option UCI_Elo=1000 --concurrency 2

step "WebAssembly: the npm package's engine, its command-line program, a real browser"
# The wasm engine in npm/dist, then the package's own tests: bench and perft through
# its program, the promise API and the README's examples, npm pack installed and
# used, and built into a page by Vite, webpack, Parcel, esbuild and Rollup, its
# types checked (their own lock file, npm ci into a scratch project), Chromium with
# and without cross-origin isolation, from a second origin, and with what goes
# wrong (npm/ itself is installed by install-deps.sh). Then the
# clients above, unchanged, on its program.
cmake --preset wasm >/dev/null
cmake --build --preset wasm
(cd npm && npm test)
wasm=npm/bin/kestrum.js
# The game search's count in WebAssembly as in the native build: the same scores,
# from the network's SIMD128 path where one is built in.
count() { "$@" bench game | sed -n 's/^Nodes searched *: *//p'; }
native_game=$(count build/kestrum)
wasm_game=$(count node "$wasm")
echo "bench game: native $native_game, WebAssembly $wasm_game"
[ "$native_game" = "$wasm_game" ]
node tests/e2e/uci-session.js -- node "$wasm" --standard-uci
node tests/e2e/referee.js --engine "$wasm" --games "${GAMES_WASM:-16}" --tc 1000+50 --max-plies 100 --seed 7 \
    --concurrency 2
node tests/e2e/referee.js --engine "$wasm" --engine-arg --standard-uci --protocol standard --option Ponder=true \
    --movetime 20 --stop-rate 0.2 --ponder-rate 0.5 --games "${GAMES_WASM:-16}" --max-plies 100 --seed 8 --concurrency 2
KESTRUM_ENGINE="$PWD/$wasm" node --test tests/e2e/test/node-uci.test.js
KESTRUM_ENGINE="$PWD/$wasm" node --test tests/e2e/test/polyglot.test.js

step "Web page: built on the WebAssembly engine above, played and analysed in headless chromium"
# Served with and without cross-origin isolation and opened as a file, two test files
# at a time, with real touch events on a phone's screen; the page's PGN reader, its
# Chess960 rules (against the WebAssembly engine's perft), its sections' parts, and
# its review's setting against Stockfish as the judge (about 30 s) in Node.
# Screenshots of each view, dark and light, in web/test-artifacts/.
(cd web && node build.mjs && npm test)

step "Other targets: Windows under Wine, Linux aarch64 under qemu, clang with libc++, older x86-64 CPUs"
scripts/test-cross.sh

step "Fuzzing (bounded)"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

step "All tests passed"
