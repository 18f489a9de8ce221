#!/bin/sh
# Runs one Windows program under Wine for CTest: a warm, detached wineserver,
# a private prefix, no UI, and the program's output streamed back through files
# so that Wine's helper processes never hold CTest's pipes open.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/wineprefix-$(id -u)}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe=d}"
: "${WINEARCH:=win32}"
: "${WINE_PERSIST:=20}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH WINE_PERSIST
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# flock -o: the daemonised wineserver must not inherit the lock.
# Plain wineboot: a second --init would start a second services.exe.
flock -o "$WINEPREFIX.lock" sh -c '
  if wineserver -p"$WINE_PERSIST" </dev/null >/dev/null 2>&1; then
    wineboot </dev/null >/dev/null 2>&1
  fi' || true
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX"); : >"$tmp/out"; : >"$tmp/err"
# Standard input only when asked for (WINE_RUN_STDIN=1: a test that pipes a
# picture in); otherwise nothing, so no helper waits on it.
if [ -n "${WINE_RUN_STDIN:-}" ]; then exec 3<&0; else exec 3</dev/null; fi
wine "$@" >"$tmp/out" 2>"$tmp/err" <&3 3<&- &
pid=$!
trap 'kill $pid 2>/dev/null' HUP INT TERM
tail -s 0.05 -n +1 --pid=$pid -f "$tmp/err" >&2 &
tail -s 0.05 -n +1 --pid=$pid -f "$tmp/out"
wait $pid; rc=$?; wait; rm -rf "$tmp"; exit $rc
