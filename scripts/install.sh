#!/usr/bin/env bash
# Builds the Vireo VST3 plug-in and installs the bundle (to ~/.vst3 unless VST3_DIR says otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vireo_install_deps

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVIREO_BUILD_TESTS=OFF -DVIREO_BUILD_BENCH=OFF -DVIREO_BUILD_TOOLS=OFF
cmake --build build/release --parallel "$jobs"

dest="${VST3_DIR:-$HOME/.vst3}"
bundle=$(find build/release -type d -name 'Vireo.vst3' -path '*VST3*' | head -n 1)
if [ -z "$bundle" ]; then
  echo "No VST3 bundle was built (the plug-in target is not there yet); the engine library was built."
  exit 0
fi
mkdir -p "$dest"
rm -rf "$dest/Vireo.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/Vireo.vst3"
