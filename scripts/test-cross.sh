#!/usr/bin/env bash
# Builds the engine for its other targets and runs each the way it is used:
#   windows-x64 (MinGW-w64) under Wine: perft counts, the bench signature, a
#     standard-UCI session with CRLF line ends, and games through the referee;
#   linux-arm64 (portable attack lookups) under qemu-aarch64: perft counts, the
#     bench signatures, and the network's tests (its NEON path against the scalar one);
#   clang with libc++ (the nearest to Apple's toolchain): the tests but the deep perft;
#   x86-64 CPUs without BMI2, emulated by qemu-x86_64: the fast build says which build
#     to use and exits 1, and that portable build runs there.
# The signature to match is the native Release engine's (build/, built if missing).
# Needs the Debian packages of scripts/packages-cross.txt, Node.js and npm.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
step() { printf '\n=== %s\n' "$*"; }
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $*"; }
not_ok() { failed=$((failed + 1)); echo "not ok - $*"; }
# check NAME WANT GOT
check() { if [ "$2" = "$3" ]; then ok "$1: $3"; else not_ok "$1: got '$3', want '$2'"; fi; }

tmp=$(mktemp -d)
cleanup() {
    [ -d "$tmp/wine" ] && WINEPREFIX="$tmp/wine" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# Output of the Windows build ends its lines in CR LF.
signature() { "$@" bench 2>/dev/null | tr -d '\r' | sed -n 's/^Nodes searched *: *//p'; }
# The game search's, with the network built in when there is one: the same count
# means the same scores from the target's path of the network.
game_signature() { "$@" bench game 2>/dev/null | tr -d '\r' | sed -n 's/^Nodes searched *: *//p'; }

# Known counts from the perft suite: line of tests/data/perft.epd and depth.
perft_cases=("1 4" "2 3" "3 4" "4 3" "6 3")
check_perft() {
    local label=$1
    shift
    for c in "${perft_cases[@]}"; do
        read -r line depth <<<"$c"
        local entry fen want got
        entry=$(sed -n "${line}p" tests/data/perft.epd)
        fen=$(sed 's/ *;.*//' <<<"$entry")
        want=$(grep -o ";D$depth [0-9]*" <<<"$entry" | cut -d' ' -f2)
        got=$("$@" perft "$depth" "$fen" 2>&1 | tr -d '\r' | sed -n 's/^Nodes searched: //p' || true)
        check "$label perft $depth of $fen" "$want" "$got"
    done
}

step "Native Release engine: the bench signature to match"
[ -f build/CMakeCache.txt ] || cmake --preset release >/dev/null
cmake --build build --target kestrum -j"$jobs" >/dev/null
native=$(signature build/kestrum)
echo "native bench signature: $native"
native_game=$(game_signature build/kestrum)
echo "native bench game signature: $native_game"

step "Windows x86-64: cmake --preset windows-x64, run under Wine"
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j"$jobs" >/dev/null
exe="$PWD/build-windows-x64/kestrum.exe"
# Statically linked: only the system's own DLLs.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
check "kestrum.exe imports" "KERNEL32.dll msvcrt.dll " "$dlls"
export WINEDEBUG=-all WINEPREFIX="$tmp/wine"
# The first start makes the Wine prefix: slow, and chatty on standard error.
wine "$exe" --version >/dev/null 2>&1 || true
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$exe" >"$tmp/kestrum-wine"
chmod +x "$tmp/kestrum-wine"
check "wine kestrum.exe --version" "Kestrum" "$("$tmp/kestrum-wine" --version | tr -d '\r' | cut -d' ' -f1)"
check_perft "wine" "$tmp/kestrum-wine"
check "wine kestrum.exe bench" "$native" "$(signature "$tmp/kestrum-wine")"
check "wine kestrum.exe bench game" "$native_game" "$(game_signature "$tmp/kestrum-wine")"
(cd tests/e2e && { [ -d node_modules ] || npm ci --no-audit --no-fund; }) >/dev/null
if node tests/e2e/uci-session.js --crlf -- "$tmp/kestrum-wine" --standard-uci; then
    ok "wine: standard-UCI session"
else
    not_ok "wine: standard-UCI session"
fi
if node tests/e2e/referee.js --engine "$tmp/kestrum-wine" --engine-arg --standard-uci --protocol standard \
    --movetime 50 --stop-rate 0.2 --games 2 --max-plies 80 --seed 11 --concurrency 2 >"$tmp/referee.log" 2>&1; then
    ok "wine: 2 standard-dialect games through the referee"
else
    cat "$tmp/referee.log"
    not_ok "wine: 2 standard-dialect games through the referee"
fi
if node tests/e2e/referee.js --engine "$tmp/kestrum-wine" --games 2 --tc 1000+10 --max-plies 80 --seed 12 \
    --concurrency 2 >"$tmp/referee.log" 2>&1; then
    ok "wine: 2 default-dialect games on the clock through the referee"
else
    cat "$tmp/referee.log"
    not_ok "wine: 2 default-dialect games on the clock through the referee"
fi

step "Linux aarch64: cmake --preset linux-arm64, run under qemu-aarch64"
cmake --preset linux-arm64 >/dev/null
cmake --build --preset linux-arm64 -j"$jobs" >/dev/null
arm=(qemu-aarch64 -L /usr/aarch64-linux-gnu build-linux-arm64/kestrum)
check_perft "qemu-aarch64" "${arm[@]}"
check "qemu-aarch64 bench" "$native" "$(signature "${arm[@]}")"
check "qemu-aarch64 bench game" "$native_game" "$(game_signature "${arm[@]}")"
# The network's NEON path against its scalar one, and the accumulators, in the
# aarch64 build of the tests (GoogleTest built from its sources for the target).
cmake -S . -B build-linux-arm64-tests -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=ON -DKESTRUM_GTEST_SOURCE=/usr/src/googletest \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-aarch64;-L;/usr/aarch64-linux-gnu" >/dev/null
cmake --build build-linux-arm64-tests --target kestrum_tests -j"$jobs" >"$tmp/arm-tests.log" 2>&1 ||
    { cat "$tmp/arm-tests.log"; exit 1; }
if qemu-aarch64 -L /usr/aarch64-linux-gnu build-linux-arm64-tests/tests/kestrum_tests --gtest_filter='NetworkTest.*' \
    >"$tmp/network.log" 2>&1; then
    ok "qemu-aarch64: the network's tests ($(grep -o 'paths compared with the scalar one:.*' "$tmp/network.log"))"
else
    cat "$tmp/network.log"
    not_ok "qemu-aarch64: the network's tests"
fi

step "clang with libc++: the tests but the deep perft"
# Debian's GoogleTest is built against libstdc++: its sources are built here.
[ -f build-libcxx/CMakeCache.txt ] || cmake -S . -B build-libcxx -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DKESTRUM_PGO=OFF -DKESTRUM_TESTS=ON \
    -DKESTRUM_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build build-libcxx -j"$jobs" >/dev/null
if ldd build-libcxx/tests/kestrum_tests | grep -q 'libc++\.so' && ! ldd build-libcxx/kestrum | grep -q libstdc++; then
    ok "libc++ build linked against libc++"
else
    not_ok "libc++ build linked against libc++"
fi
if ctest --test-dir build-libcxx -LE deep -j"$jobs" --output-on-failure >"$tmp/ctest.log" 2>&1; then
    ok "libc++ build: $(grep 'tests passed' "$tmp/ctest.log")"
else
    cat "$tmp/ctest.log"
    not_ok "libc++ build: ctest"
fi

step "x86-64 CPUs without BMI2 (qemu-x86_64 -cpu Nehalem)"
if cmake -DENGINE=build/kestrum -DQEMU=qemu-x86_64 -P tests/platform/cpu-check.cmake; then
    ok "the fast build on Nehalem and core2duo: one line, status 1; on Haswell it runs"
else
    not_ok "the fast build on older CPUs"
fi
echo "  $(qemu-x86_64 -cpu Nehalem build/kestrum bench 2>&1 | grep -v '^qemu')"
cmake -S . -B build-portable-x86-64 -DKESTRUM_PORTABLE=ON -DKESTRUM_PGO=OFF -DKESTRUM_TESTS=OFF >/dev/null
cmake --build build-portable-x86-64 --target kestrum -j"$jobs" >/dev/null
check_perft "portable build on Nehalem" qemu-x86_64 -cpu Nehalem build-portable-x86-64/kestrum
# The network's SSE2 path, where the built-in network is.
check "portable build on Nehalem bench game" "$native_game" \
    "$(game_signature qemu-x86_64 -cpu Nehalem build-portable-x86-64/kestrum)"

step "Cross targets"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
