#!/usr/bin/env bash
# Installs the libraries our tools are compared with, from Debian's packages.
# Not part of the build or the tests: only bench/peers/compare.py needs them.
set -euo pipefail
pkgs=(libsdl2-dev libstb-dev python3-pil imagemagick gcc pkg-config)
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
