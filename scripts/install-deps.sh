#!/usr/bin/env bash
# Installs the Debian packages KESTA needs to build, run and test.
# Runs apt-get update only when something is missing; does nothing when all is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang lld libclang-rt-14-dev clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libqt6sql6-sqlite
  zlib1g-dev libjpeg62-turbo-dev libstorm-dev
  libcurl4-openssl-dev libsodium-dev qtkeychain-qt6-dev
  libgtest-dev libgmock-dev
  python3-aiosmtpd python3-pil xvfb xauth gnome-keyring dbus dbus-x11 libsecret-tools
  fonts-dejavu-core ca-certificates openssl
  desktop-file-utils appstream xdg-utils shared-mime-info dpkg-dev file man-db librsvg2-bin libglib2.0-bin
  wine wine64 g++-mingw-w64-x86-64 libz-mingw-w64-dev googletest
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
