#!/usr/bin/env bash
# Builds build-pgo/kestrum with profile-guided optimisation (g++): an instrumented
# build runs the bench and a perft, and the final build uses that profile. The
# search is the same; only the speed differs (a few per cent on this machine).
set -euo pipefail
cd "$(dirname "$0")/.."

profile="$PWD/build-pgo/profile"
rm -rf build-pgo
cmake -S . -B build-pgo -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-generate -fprofile-update=atomic -fprofile-dir=$profile" >/dev/null
cmake --build build-pgo --target kestrum
build-pgo/kestrum bench 5 >/dev/null
build-pgo/kestrum perft 5 >/dev/null
cmake -S . -B build-pgo -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-use -fprofile-partial-training -fprofile-dir=$profile" >/dev/null
cmake --build build-pgo --target kestrum
build-pgo/kestrum bench | tail -3
