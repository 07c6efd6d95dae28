#!/usr/bin/env bash
# Runs the replay reader's tests built for Windows (make windows-check) under Wine, in a Wine prefix
# of the build folder, with the shared corpus given as a Windows path (Z: is the root).
#   scripts/windows-check.sh BUILD_DIR CORPUS_DIR
set -euo pipefail
build=$(realpath "$1")
corpus=$(realpath "$2")
test_exe="$build/tests/replay/test_replay.exe"

export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers
export HOME="$build/home"                 # the prefix links no folder of the user's own
export TMPDIR="$build/tmp"                # Wine's server socket, and the tests' temporary files
export KESTA_CORPUS="Z:$corpus"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$TMPDIR"

trap 'wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1
fi
wine "$test_exe" "${@:3}"
