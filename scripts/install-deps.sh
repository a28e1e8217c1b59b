#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Skips the package manager entirely when everything is already there.
set -eu
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libxcb1-dev libxkbcommon-dev
  libgtest-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth xdotool imagemagick poppler-utils
  cups printer-driver-cups-pdf xclip librsvg2-bin desktop-file-utils
  clang libclang-rt-14-dev clang-format
  dpkg-dev file lintian appstream man-db
  bindfs
  dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
