#!/usr/bin/env bash
# The Debian package of the Linux build, as a user meets it: build the linux
# preset and its .deb, install it with apt, run /usr/bin/dibtool on the
# samples, check where the files went, and purge the package again.
# Needs root (or sudo). Leaves the system as it found it, also on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

if dpkg-query -W -f='${Status}' bmpkit 2>/dev/null | grep -q 'install ok installed'; then
  echo "test-deb: bmpkit is installed already; not touching it" >&2
  exit 1
fi

scripts/build.sh linux
mkdir -p build/packages && rm -f build/packages/bmpkit_*.deb
# CPack warns that the libraries have no versioned soname (their names are
# the deliverables'); its output is shown only when it fails.
cpack --preset linux >build/packages/cpack-linux.log 2>&1 || { cat build/packages/cpack-linux.log; exit 1; }
deb=$(ls build/packages/bmpkit_*_amd64.deb)
echo "== $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

out=$(mktemp -d)
cleanup() { $SUDO apt-get purge -y -qq bmpkit >/dev/null 2>&1 || true; rm -rf "$out"; }
trap cleanup EXIT
$SUDO apt-get install -y -qq "./$deb" >/dev/null

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for f in /usr/bin/dibtool /usr/lib/"$arch"/bmpkit/dibtool /usr/lib/"$arch"/libDIB.so /usr/lib/"$arch"/libdibtrace.so \
         /usr/lib/"$arch"/bmpkit/bmpdecoder.so /usr/include/bmpkit/Dibdll.h \
         /usr/lib/"$arch"/cmake/bmpkit/bmpkitConfig.cmake /usr/lib/"$arch"/pkgconfig/bmpkit-dib.pc \
         /usr/share/doc/bmpkit/api.md /usr/share/man/man1/dibtool.1 \
         /usr/share/bash-completion/completions/dibtool; do
  [ -e "$f" ] || { echo "test-deb: $f is missing" >&2; exit 1; }
done
# The tool from the package, on the system's loader path alone.
[ "$(command -v dibtool)" = /usr/bin/dibtool ] || { echo "test-deb: dibtool is not /usr/bin/dibtool" >&2; exit 1; }
env -u LD_LIBRARY_PATH dibtool info samples/*.bmp
env -u LD_LIBRARY_PATH dibtool samples samples "$out/samples"
env -u LD_LIBRARY_PATH dibtool to24 samples/gradient-rgb565.bmp "$out/rgb24.bmp"
dibtool info "$out/rgb24.bmp" | grep -q 'CDib 61 x 48, 24 bits' || { echo "test-deb: to24 made no 24-bit file" >&2; exit 1; }
# The plug-in, found beside the tool through the link in /usr/bin.
env -u LD_LIBRARY_PATH dibtool decode samples/gray-pal8.bmp "$out/gray.bmp" gray
[ -s "$out/gray.bmp" ] || { echo "test-deb: dibtool decode wrote nothing" >&2; exit 1; }
# A program built against the system copy by pkg-config alone runs with the
# system's loader path alone (it has no RUNPATH of its own).
pkg-config --exists bmpkit-dib || { echo "test-deb: pkg-config does not know bmpkit-dib" >&2; exit 1; }
# shellcheck disable=SC2046
c++ -std=c++17 -o "$out/example" tests/install/consumer/example.cpp tests/install/consumer/contract.cpp \
    $(pkg-config --cflags --libs bmpkit-dib)
env -u LD_LIBRARY_PATH "$out/example" samples/gradient-rgb565.bmp "$out"

$SUDO apt-get purge -y -qq bmpkit >/dev/null
if [ -e /usr/bin/dibtool ] || [ -e /usr/lib/"$arch"/libDIB.so ]; then
  echo "test-deb: files left after removal" >&2; exit 1
fi
echo "test-deb: installed, ran and purged $deb"
