#!/usr/bin/env bash
# Installs what is missing, builds the program, its installer and the stand-in server, lays out a
# program folder under build/program, starts the stand-in server and starts the program.
# Arguments are passed to the program.
#   QLK_DEVSERVER_PORT  port of the stand-in server (default 18080); the program's deploy.ini
#                       follows it.
#   QLK_JOBS            the most compile jobs at once (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
source scripts/ccache-env.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "${QLK_JOBS:-$(nproc)}" --target qlkdesk qlkup devserver

program="$PWD/build/program"
cmake --install build/default --prefix "$program" >/dev/null
port="${QLK_DEVSERVER_PORT:-18080}"
case "$port" in
  '' | *[!0-9]*) echo "run.sh: QLK_DEVSERVER_PORT must be a port number, not '$port'" >&2; exit 2 ;;
esac
# Every address of the stand-in server in the program's deployment values moves with the port,
# percent-encoded return addresses too.
sed -i -E "s/(localhost|127\.0\.0\.1)(:|%3A)18080/\1\2$port/g" "$program/deploy.ini"

if [ ! -f "$program/order.dba" ]; then
  "$program/qlkup" install "$program"
  # A first start has sandbox shops and orders to try the program on; their pictures are
  # addressed on this port's stand-in server.
  "$program/qlkup" sandbox "$program"
fi

"$program/devserver" --port "$port" &
devserver=$!

cd "$program"
# The program and what it needs run in a group of their own, so stopping run.sh stops them all.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  setsid ./qlkdesk "$@" &
else
  echo "run.sh: no display here, so the program runs under Xvfb (stand-in server on port $port)."
  setsid xvfb-run -a -s "-screen 0 1280x800x24" \
    sh -c 'echo "run.sh: program on display $DISPLAY; a picture: XAUTHORITY=$XAUTHORITY xwd -root -display $DISPLAY -out shot.xwd (a window opened after the main one shows black there: take it with xwd -id, its id from xwininfo -root -tree)"; exec ./qlkdesk "$@"' \
    qlkdesk "$@" &
fi
program_group=$!
echo "run.sh: stop the program with Ctrl+C or: kill $$"
# The program goes first, so that xvfb-run stops its Xvfb and removes its folder; whatever of the
# group is still there after that is ended with it.
stop_all() {
  pkill -TERM -g "$program_group" -x qlkdesk 2>/dev/null || true
  for _ in $(seq 20); do
    kill -0 -- -"$program_group" 2>/dev/null || break
    sleep 0.25
  done
  kill -- -"$program_group" 2>/dev/null || true
  kill "$devserver" 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM
wait "$program_group"
