#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing BriskPDF need.
# Idempotent: when every package is present it does nothing (no apt-get call at all).
set -euo pipefail

BUILD_PKGS=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
  libharfbuzz-dev libfreetype-dev libfontconfig-dev
  libjpeg62-turbo-dev zlib1g-dev libzip-dev libpng-dev libtiff-dev libgif-dev
  libpugixml-dev libfribidi-dev
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
)
# The right-to-left test pages are set in Amiri, Noto Naskh Arabic, Noto Sans Hebrew, the Culmus faces,
# Nazli and Scheherazade (the reader reads glyphs their text map leaves out through the installed font
# of the page's font name); which fonts are present also decides LibreOffice's substitutions when tests
# read outputs back, so every machine that builds or tests has the same set.
FONT_PKGS=(
  fonts-liberation2 fonts-dejavu-core fonts-crosextra-carlito fonts-crosextra-caladea fonts-noto-cjk
  fonts-noto-core fonts-hosny-amiri culmus fonts-farsiweb fonts-sil-scheherazade
)
TEST_PKGS=(
  unzip zip
  libtiff-tools
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  poppler-utils poppler-data python3-docx python3-openpyxl
  libetonyek-tools epubcheck qpdf
  pango1.0-tools wkhtmltopdf
  mupdf-tools
  xvfb xauth imagemagick xdotool
  strace
  valgrind
)

want=("${BUILD_PKGS[@]}" "${FONT_PKGS[@]}" "${TEST_PKGS[@]}")
if [ "${1:-}" = "--print" ]; then printf '%s\n' "${want[@]}"; exit 0; fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
