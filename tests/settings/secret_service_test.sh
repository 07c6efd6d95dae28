#!/bin/sh
# Runs the Secret Service tests of a test program under a session bus of their own, with
# gnome-keyring unlocked in a temporary HOME.  Usage: secret_service_test.sh TEST_PROGRAM
set -eu
program="$1"
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    echo "dbus-run-session and gnome-keyring-daemon are needed (scripts/install-deps.sh)" >&2
    exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/run" WINEPREFIX="$tmp/wine" KESTA_TEST_SECRET_SERVICE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
exec dbus-run-session -- sh -c '
    printf "test-keyring-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$1" --gtest_filter="SecretServiceTest.*"
' sh "$program"
