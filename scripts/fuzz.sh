#!/usr/bin/env bash
# Fuzzes the restore path (the processor's real restore, given any bytes as a host or a session file
# gives them) with libFuzzer, built with Clang 14 under AddressSanitizer and UndefinedBehaviorSanitizer,
# for the given number of seconds (default 600).
# It starts from the processor's own saves, the inputs that once failed (tests/plugin/fuzz/corpus)
# and what earlier runs found (build/fuzz/corpus), with the dictionary of the state's tokens. A
# finding is written to build/fuzz/findings/ and stops the run; once it is mended, add the input to
# tests/plugin/fuzz/corpus, whose every file the test command replays.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vireo_install_deps

seconds=${1:-600}
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
  -DVIREO_BUILD_BENCH=OFF -DVIREO_BUILD_TOOLS=OFF
cmake --build "$build" --parallel "$(nproc)" --target plugin_restore_fuzz plugin_restore_replay

mkdir -p "$build/corpus" "$build/findings"
"$build/tests/plugin/plugin_restore_replay" --write-seeds "$build/seeds"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/tests/plugin/plugin_restore_fuzz" "$build/corpus" "$build/seeds" tests/plugin/fuzz/corpus \
  -dict=tests/plugin/fuzz/restore.dict -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
  -artifact_prefix="$build/findings/" -print_final_stats=1
