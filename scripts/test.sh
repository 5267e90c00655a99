#!/usr/bin/env bash
# Builds everything and runs every test: the full build (engine, plug-in, tools, benchmarks compiled)
# and then the engine and processor tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vireo_install_deps

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== Full build and tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/test --parallel "$jobs"
ctest --test-dir build/test --parallel "$jobs" --timeout 600

echo "== Engine and processor tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREO_SANITIZE=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  -DVIREO_BUILD_BENCH=OFF -DVIREO_BUILD_TOOLS=OFF
cmake --build build/sanitize --parallel "$jobs"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --parallel "$jobs" --timeout 900 -L "engine|plugin"
