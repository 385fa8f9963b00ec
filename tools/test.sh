#!/usr/bin/env bash
# Builds everything in Release and runs the whole test suite through CTest.
# Usage: tools/test.sh [build folder] [further CMake options], e.g.
#   tools/test.sh build-juce8 -DMIRELUNE_JUCE_SOURCE=../JUCE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
