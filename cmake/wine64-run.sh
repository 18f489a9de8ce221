#!/bin/sh
# wine-run.sh for 64-bit programs: a 64-bit prefix (the win64 test preset
# names its own), so that Wine's 64-bit half runs them.
WINEARCH=win64
export WINEARCH
exec "$(dirname "$0")/wine-run.sh" "$@"
