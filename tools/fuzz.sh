#!/usr/bin/env bash
# Builds the state reader's fuzz target with clang, replays its seeds and the kept cases, then
# fuzzes for a bounded time on a few workers. Any crash, timeout or failed check stops it with
# an error and leaves the input in build-fuzz/ as crash-*, timeout-* or oom-*.
# Usage (as root, which installs clang first): tools/fuzz.sh [seconds, default 60] [workers, default 4]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
workers=${2:-4}
build="$root/build-fuzz"
fuzzer="$build/MireluneStateFuzzer"

bash "$root/tools/install-packages.sh" "$root/tools/fuzz-packages.txt"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELUNE_FUZZ=ON \
    -DMIRELUNE_BUILD_TESTS=OFF -DMIRELUNE_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target MireluneStateFuzzer --parallel "$(nproc)"

# The default state, the 23 programs and a schema-1 block; then each of them and each kept case once.
rm -rf "$build/seeds"
"$fuzzer" --write-seeds="$build/seeds"
"$fuzzer" -timeout=5 "$build"/seeds/* "$root"/tests/processor/state-cases/*.state

mkdir -p "$build/corpus"
"$fuzzer" "$build/corpus" "$build/seeds" -dict="$root/tests/fuzz/state.dict" -timeout=5 \
    -max_total_time="$seconds" -fork="$workers" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -artifact_prefix="$build/"
