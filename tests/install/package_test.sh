#!/usr/bin/env bash
# Builds the .deb with CPack from the build folder into a temporary folder and inspects it with
# dpkg-deb: its control fields, its declared dependencies and the files it installs.
# usage: package_test.sh BUILD_DIR PART_SUBDIR MODULE_SUBDIR
set -euo pipefail
build=$1 parts=$2 modules=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log") || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$tmp"/kesta_*.deb)
[ "$(echo "$deb" | wc -l)" = 1 ] || fail "expected one .deb, got: $deb"

[ "$(dpkg-deb -f "$deb" Package)" = kesta ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Linked libraries come from dpkg-shlibdeps, the ones opened at run time are declared by hand.
for dep in libc6 libqt6core6 libqt6widgets6 libqt6gui6 libcurl4 libsodium23 libjpeg62-turbo zlib1g \
           libqt6keychain1 libstorm9 qt6-qpa-plugins shared-mime-info; do
  [[ ",$depends," =~ [,\ ]$dep[\ ,\(] ]] || fail "Depends lacks $dep"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/KESTA ./usr/bin/kesta-cli ./usr/share/applications/net.marvek.KESTA.desktop \
         ./usr/share/mime/packages/kesta-replay.xml ./usr/share/metainfo/net.marvek.KESTA.metainfo.xml \
         ./usr/share/icons/hicolor/48x48/apps/net.marvek.KESTA.png \
         ./usr/share/icons/hicolor/scalable/apps/net.marvek.KESTA.svg; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
grep -q '^./usr/share/man/man1/kesta-cli.1' <<<"$contents" || fail "the package lacks the man page"
for f in ./usr/$parts/kesta-cli-minimap ./usr/$parts/kesta-cli-watch ./usr/$modules/libkesta_secretservice.so; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
# Nothing outside /usr.
! grep -v '^\./usr' <<<"$contents" | grep -qv '^\./$' || fail "files outside /usr: $(grep -v '^\./usr' <<<"$contents")"
# The package unpacks to working programs.
dpkg-deb -x "$deb" "$tmp/root"
"$tmp/root/usr/bin/kesta-cli" --help >/dev/null || fail "packaged kesta-cli does not run"
"$tmp/root/usr/bin/kesta-cli" watch --help >/dev/null || fail "packaged kesta-cli watch does not run"
echo "package test passed: $(basename "$deb"), $(stat -c %s "$deb") bytes"
