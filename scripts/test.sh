#!/usr/bin/env bash
# Builds everything and runs every test: the full build with GCC (engine, plug-in, tools, benchmarks
# compiled); the engine, processor and window tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer; and a build of everything with Clang 14 under ThreadSanitizer, which
# runs the processor's tests (those that drive the processor from a second thread among them).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vireo_install_deps

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
stage() { echo "== $1 ($(date +%T))"; }

stage "Full build and tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/test --parallel "$jobs"
ctest --test-dir build/test --parallel "$jobs" --timeout 600

stage "Engine, processor and window tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREO_SANITIZE=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  -DVIREO_BUILD_BENCH=OFF -DVIREO_BUILD_TOOLS=OFF
cmake --build build/sanitize --parallel "$jobs"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --parallel "$jobs" --timeout 900 -L "engine|plugin"

stage "Everything with Clang 14, and the processor's tests under ThreadSanitizer"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREO_SANITIZE_THREAD=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
cmake --build build/tsan --parallel "$jobs"
# Address-space randomisation off: the sanitizer's fixed memory layout then fits on every kernel.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp" \
  setarch "$(uname -m)" -R ctest --test-dir build/tsan --parallel "$jobs" --timeout 900 -L plugin -LE editor
stage "Done"
