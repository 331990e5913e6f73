#!/usr/bin/env bash
# Installs what is missing, builds, lays out a program folder under build/program, starts the
# local stand-in server and starts the program. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# Lets ccache reuse objects between checkouts in different folders, precompiled headers included.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake --preset default
cmake --build --preset default --parallel "${QLK_JOBS:-$(nproc)}"

program="$PWD/build/program"
cmake --install build/default --prefix "$program" >/dev/null
[ -f "$program/order.dba" ] || "$program/qlkup" install "$program"

"$program/devserver" --port "${QLK_DEVSERVER_PORT:-18080}" &
devserver=$!
trap 'kill "$devserver" 2>/dev/null || true' EXIT

cd "$program"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./qlkdesk "$@"
else
  xvfb-run -a ./qlkdesk "$@"
fi
