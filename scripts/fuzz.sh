#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/, KZ_FUZZ on) and runs each
# for the given number of seconds (default 60), one after the other, starting
# from its seed corpus in fuzz/corpus/<target>/. What a run finds (crash-*,
# leak-*, timeout-* files) is left in build-fuzz/findings/<target>/; new inputs
# that reach new code go to build-fuzz/corpus/<target>/, never into the sources.
#
#   scripts/fuzz.sh [seconds] [target...]
#
# KZ_FUZZ_BUILD_DIR moves the build folder, KZ_FUZZ_JOBS sets the build's jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
"$top/scripts/setup.sh" clang libclang-rt-14-dev
build=${KZ_FUZZ_BUILD_DIR:-$top/build-fuzz}
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKZ_FUZZ=ON -DKZ_BUILD_TESTS=OFF -DKZ_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --target kz_fuzzers -j "${KZ_FUZZ_JOBS:-$(nproc)}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for corpus in "$top"/fuzz/corpus/*/; do
        targets+=("$(basename "$corpus")")
    done
fi
export QT_QPA_PLATFORM=offscreen
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    echo "== $target: $seconds s"
    if ! "$build/fuzz/$target" "$corpus" "$top/fuzz/corpus/$target" \
        -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 2> "$findings/log.txt"; then
        echo "   $target found a fault: see $findings/"
        tail -n 40 "$findings/log.txt"
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$findings/log.txt" || true
    fi
done
exit $status
