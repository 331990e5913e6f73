#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# Lets ccache reuse objects between checkouts in different folders, precompiled headers included.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake --preset default
cmake --build --preset default --parallel "${QLK_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
ctest --preset default --parallel "${QLK_JOBS:-$(nproc)}"
