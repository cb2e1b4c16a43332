#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages. As root it runs apt-get; as
# anyone else it prints the exact apt-get line and stops. `setup.sh package` adds what
# scripts/package.sh needs to make and check the Debian package.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3
  libsdl2-dev libsdl2-ttf-dev libx11-dev libjpeg62-turbo-dev libpng-dev libfontconfig1-dev
  fonts-liberation fonts-liberation2 fontconfig
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool wmctrl imagemagick x11-utils
  g++-multilib
  libsqlite3-dev sqlite3 nlohmann-json3-dev libcairo2-dev libpixman-1-dev libxlsxwriter-dev
  libpq-dev postgresql libzip-dev openssl
  libsndfile1-dev libsoxr-dev libebur128-dev librubberband-dev libwebp-dev libexif-dev libheif-dev
  libespeak-ng-dev espeak-ng-data libutf8proc-dev
  libjpeg-turbo-progs sox
  gettext libc-l10n
  poppler-utils openbox libreoffice-calc-nogui
  clang-format
  libssl-dev
  bash-completion
)
if [ "${1:-}" = package ]; then
  packages+=(debhelper dpkg-dev lintian desktop-file-utils help2man man-db)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are missing. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
