#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET ...]
# The seed corpora under fuzz/corpus are read, never written; new inputs go to
# build-fuzz/corpus, and a crash leaves its input in build-fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_fen fuzz_movetext fuzz_uci fuzz_uci_standard)

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUM_FUZZ=ON -DKESTRUM_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}"

rm -rf build-fuzz/artifacts && mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    mkdir -p "build-fuzz/corpus/$name"
    echo "--- $target for ${seconds}s"
    ASAN_OPTIONS=detect_leaks=0 "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
        "build-fuzz/corpus/$name" "fuzz/corpus/$name" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==|SUMMARY|.*ERROR|.*deadly)' || true
    if ls "build-fuzz/artifacts/$target-"* >/dev/null 2>&1; then
        echo "$target found a failing input:"; ls "build-fuzz/artifacts/$target-"*
        exit 1
    fi
done
