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
bundle=build/release/plugin/Vireo_artefacts/Release/VST3/Vireo.vst3
if [ ! -d "$bundle" ]; then
  echo "The build did not produce $bundle." >&2
  exit 1
fi
mkdir -p "$dest"
rm -rf "$dest/Vireo.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/Vireo.vst3"
