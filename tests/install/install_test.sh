#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there, file by file: the desktop
# entry and the metainfo pass their validators, the man page renders without warnings, and the
# desktop's MIME lookup (xdg-mime) recognises replays by name and by content from the installed type.
# usage: install_test.sh BUILD_DIR CORPUS_DIR HOMEPAGE PART_SUBDIR MODULE_SUBDIR
set -euo pipefail
build=$1 corpus=$2 homepage=$3 parts=$4 modules=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"

app=net.marvek.KESTA
expected=(
  bin/KESTA bin/kesta-cli
  $parts/kesta-cli-minimap $parts/kesta-cli-watch
  $modules/libkesta_secretservice.so
  share/applications/$app.desktop
  share/mime/packages/kesta-replay.xml
  share/metainfo/$app.metainfo.xml
  share/man/man1/kesta-cli.1
  share/icons/hicolor/scalable/apps/$app.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=(share/icons/hicolor/${size}x${size}/apps/$app.png)
done
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
# Nothing else is installed.
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed files differ: $(diff <(echo "$wanted") <(echo "$actual") || true)"

for program in KESTA kesta-cli; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done
"$prefix/bin/kesta-cli" --help | grep -q '^usage: kesta-cli' || fail "installed kesta-cli does not run"
# The commands of their own are found from the installed kesta-cli.
for part in minimap watch; do
  "$prefix/bin/kesta-cli" $part --help | grep -q "^usage: kesta-cli $part" || fail "installed kesta-cli $part does not run"
done

# Each PNG is a picture of the size of its folder.
for size in 16 22 24 32 48 64 128 256; do
  info=$(file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png")
  [[ $info == "PNG image data, $size x $size,"* ]] || fail "icon ${size}: $info"
done

desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry does not validate"
grep -qx 'Exec=KESTA %f' "$prefix/share/applications/$app.desktop" || fail "desktop entry does not pass the file"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" || fail "metainfo does not validate"
if [ -n "$homepage" ]; then
  grep -qF "<url type=\"homepage\">$homepage</url>" "$prefix/share/metainfo/$app.metainfo.xml" || fail "metainfo lacks the home page"
else
  ! grep -q '<url' "$prefix/share/metainfo/$app.metainfo.xml" || fail "metainfo names an address though none is configured"
fi
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/kesta-cli.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"

# The replay type, as the file manager sees it once the MIME database of the prefix is built.
update-mime-database "$prefix/share/mime" 2>/dev/null
files=$tmp/files
mkdir -p "$files"
cp "$corpus/replays/gowc3__test_132.w3g" "$files/game.w3g"
cp "$corpus/replays/w3gjs__netease1.nwg" "$files/netease.nwg"
cp "$corpus/replays/w3gjs__1582161008.nwg" "$files/plain-netease.nwg"
cp "$corpus/replays/gowc3__test_132.w3g" "$files/renamed"
cp "$corpus/replays/w3gjs__netease1.nwg" "$files/renamed-netease"
printf 'just some text\n' >"$files/notes"
export XDG_DATA_HOME=$tmp/empty-data-home XDG_DATA_DIRS=$prefix/share:/usr/share XDG_CURRENT_DESKTOP=GNOME
export GIO_USE_VFS=local
while read -r name want; do
  got=$(xdg-mime query filetype "$files/$name")
  [ "$got" = "$want" ] || fail "$name: xdg-mime says '$got', expected '$want'"
done <<'TABLE'
game.w3g application/x-wc3-replay
netease.nwg application/x-wc3-replay
plain-netease.nwg application/x-wc3-replay
renamed application/x-wc3-replay
renamed-netease application/x-wc3-replay
notes text/plain
TABLE
# And the desktop entry is the application for the type (what a double click in the file manager runs).
update-desktop-database "$prefix/share/applications"
# (GLib lists only entries whose program is on PATH.)
default=$(PATH=$prefix/bin:$PATH gio mime application/x-wc3-replay)
default=${default%%$'\n'*}
[[ $default == *"$app.desktop" ]] || fail "replays do not open with KESTA: $default"
echo "install test passed"
