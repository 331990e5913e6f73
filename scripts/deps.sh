#!/usr/bin/env bash
# Installs every build and run dependency from Debian's packages. Safe to run again:
# it updates the package lists once and installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-websockets-dev qt6-webengine-dev
  # Qt's own texts (file dialogs, edit menus) in Chinese.
  qt6-translations-l10n
  libgl-dev libxkbcommon-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev libjsoncpp-dev libjpeg-dev zlib1g-dev
  libcpp-httplib-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  # QR images of the stand-in QR service.
  libqrencode-dev
  # Spreadsheets: the compound file of old .xls opened, .xlsx unpacked and written; xlwt makes the
  # tests' .xls workbook.
  libgsf-1-dev libzip-dev libxlsxwriter-dev python3-xlwt
  # Web pages saved under a workbook's name: their tables read by libxml2's HTML parser.
  libxml2-dev
  # The desktop's program for workbooks, asked before an export hands it one.
  xdg-utils
  xvfb xauth 7zip fonts-wqy-microhei
  # A light window manager on the Xvfb display, so windows are framed, stacked and activated as
  # on a desktop.
  openbox
  # Text of printed PDF files and barcodes in the print engine's tests.
  poppler-utils zbar-tools
  # Screenshots and clicks when the program is tried under Xvfb; a spreadsheet program that
  # opens the exported workbooks there.
  x11-apps x11-utils xdotool libreoffice-calc
  # The format check (scripts/check-format.sh).
  clang-format
  # The readers' fuzz harnesses (scripts/fuzz.sh): clang and its libFuzzer runtime.
  clang libclang-rt-14-dev
  # The layer check (scripts/check-layers.py).
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
