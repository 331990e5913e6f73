#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# Lets ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD"
cmake --preset default
cmake --build --preset default --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset default --parallel "$(nproc)"
