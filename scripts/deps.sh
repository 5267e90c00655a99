#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vireo needs, when any is missing.
# Sourced by install.sh and test.sh; safe to run again.
vireo_packages=(
  build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
  juce-modules-source juce-tools
  libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libasound2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool openbox imagemagick
)

vireo_install_deps() {
  local missing=()
  for p in "${vireo_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
