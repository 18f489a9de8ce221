#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for both builds. Safe to run again.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# g++-multilib: the 32-bit (i686) build with its sanitizer runtimes.
# wine64 and the x86-64 MinGW compilers: the 64-bit Windows build.
# pkgconf and dpkg-dev: the consumer test by pkg-config, and the .deb package.
# lld and llvm: lld-link, llvm-dlltool, llvm-ar for the builds in the platform
# compiler's C++ ABI (clang with a *-pc-windows-msvc target).
# libstb-dev: the PNG writer and reader of dibtool (header-only, so every build has it).
for p in g++ cmake ninja-build googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev \
         g++-multilib g++-mingw-w64-i686 wine wine32:i386 binutils-mingw-w64-i686 python3 \
         g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 pkgconf dpkg-dev lld llvm libstb-dev; do
  have "$p" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Wine's 32-bit half is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
