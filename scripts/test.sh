#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
source scripts/ccache-env.sh
cmake --preset default
cmake --build --preset default --parallel "${QLK_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
ctest --preset default --parallel "${QLK_JOBS:-$(nproc)}"
