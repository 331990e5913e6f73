#!/usr/bin/env bash
# Installs what is missing, builds the program, its installer and the stand-in server, lays out a
# program folder under build/program, starts the stand-in server and starts the program.
# Arguments are passed to the program.
#   QLK_DEVSERVER_PORT  port of the stand-in server (default 18080); the program's deploy.ini
#                       follows it.
#   QLK_CAINIAO_PORT,   ports of the stand-ins of the Cainiao and the Pinduoduo print component
#   QLK_PDD_PORT        (tools/printstub; defaults 13528 and 5000, where the real ones listen); the
#                       program's deploy.ini follows them.
#   QLK_JOBS            the most compile jobs at once (default: one per processor).
#   QLK_SCREEN          size of the Xvfb screen when there is no display (default 1280x800), to
#                       try the program on a smaller or larger screen, e.g. 1024x768.
#   QLK_SANDBOX         "web" seeds a new program folder without the Taobao shops, so 普通抓取 opens
#                       the web-page order reader on the stand-in's seller pages.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
source scripts/ccache-env.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "${QLK_JOBS:-$(nproc)}" --target qlkdesk qlkup devserver printstub

program="$PWD/build/program"
cmake --install build/default --prefix "$program" >/dev/null
port="${QLK_DEVSERVER_PORT:-18080}"
cainiao_port="${QLK_CAINIAO_PORT:-13528}"
pdd_port="${QLK_PDD_PORT:-5000}"
for named in "QLK_DEVSERVER_PORT=$port" "QLK_CAINIAO_PORT=$cainiao_port" "QLK_PDD_PORT=$pdd_port"; do
  case "${named#*=}" in
    '' | *[!0-9]*) echo "run.sh: ${named%%=*} must be a port number, not '${named#*=}'" >&2; exit 2 ;;
  esac
done
screen="${QLK_SCREEN:-1280x800}"
if ! [[ "$screen" =~ ^[0-9]{3,4}x[0-9]{3,4}$ ]]; then
  echo "run.sh: QLK_SCREEN must be WIDTHxHEIGHT, such as 1024x768, not '$screen'" >&2
  exit 2
fi
# Both print components are the stand-in printstub, each on its port; the program starts one that
# is not running, as it starts a real component.
stub="$program/printstub/printstub"
sed -i -E \
  -e "s|^cainiao_program=.*|cainiao_program=$stub|" \
  -e "s|^cainiao_arguments=.*|cainiao_arguments=--kind cainiao --port $cainiao_port|" \
  -e "s|^cainiao_link=.*|cainiao_link=ws://127.0.0.1:$cainiao_port|" \
  -e "s|^pdd_program=.*|pdd_program=$stub|" \
  -e "s|^pdd_arguments=.*|pdd_arguments=--kind pinduoduo --port $pdd_port|" \
  -e "s|^pdd_link=.*|pdd_link=ws://127.0.0.1:$pdd_port|" \
  "$program/deploy.ini"
# The stand-in server's addresses, its own keys and its development update key go into this
# folder's deploy.ini only: the shipped file names none, and a release build refuses that update key.
while IFS= read -r line; do
  case "$line" in '' | \;* | \[*) continue ;; esac
  key="${line%%=*}"
  value="${line#*=}"
  sed -i "s|^${key}=.*\$|${key}=${value//&/\\&}|" "$program/deploy.ini"
done < tools/devserver/development.ini
# Every address of the stand-in server in the program's deployment values moves with the port,
# percent-encoded return addresses too.
sed -i -E "s/(localhost|127\.0\.0\.1)(:|%3A)18080/\1\2$port/g" "$program/deploy.ini"

if [ ! -f "$program/order.dba" ]; then
  "$program/qlkup" install "$program"
  # A first start has sandbox shops and orders to try the program on; their pictures are
  # addressed on this port's stand-in server.
  case "${QLK_SANDBOX:-}" in
    '') "$program/qlkup" sandbox "$program" ;;
    web) "$program/qlkup" sandbox "$program" --without-taobao ;;
    *) echo "run.sh: QLK_SANDBOX must be empty or 'web', not '$QLK_SANDBOX'" >&2; exit 2 ;;
  esac
fi

"$program/devserver" --port "$port" &
devserver=$!

# A stand-in that cannot listen (its port taken) ends at once; the program then starts without it.
stubs=()
start_stub() {
  local kind="$1" stub_port="$2"
  "$stub" --kind "$kind" --port "$stub_port" >/dev/null 2>&1 &
  local pid=$!
  sleep 1
  if kill -0 "$pid" 2>/dev/null; then
    stubs+=("$pid")
    echo "run.sh: the $kind print component's stand-in listens on port $stub_port."
  else
    echo "run.sh: the $kind print component's stand-in could not listen on port $stub_port (see $program/printstub/printstub-$kind.log); the program starts without it." >&2
  fi
}
start_stub cainiao "$cainiao_port"
start_stub pinduoduo "$pdd_port"

repo="$PWD"
cd "$program"
# The program and what it needs run in a group of their own, so stopping run.sh stops them all.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  setsid ./qlkdesk "$@" &
else
  echo "run.sh: no display here, so the program runs under Xvfb with the openbox window manager (stand-in server on port $port)."
  setsid xvfb-run -a -s "-screen 0 ${screen}x24" \
    sh -c 'openbox >/dev/null 2>&1 & echo "run.sh: program on display $DISPLAY; a picture: DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY python3 $0/scripts/xshot.py shot.png (xwd -root shows a window that lies wholly over another black)"; exec ./qlkdesk "$@"' \
    "$repo" "$@" &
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
  for stub_pid in "${stubs[@]}"; do kill "$stub_pid" 2>/dev/null || true; done
  # A stand-in the program started itself, found by the pid it left.
  for kind in cainiao pinduoduo; do
    local pid_file="$program/printstub/printstub-$kind.pid" pid
    [ -f "$pid_file" ] || continue
    pid="$(cat "$pid_file")"
    if [ -n "$pid" ] && grep -qaF "$stub" "/proc/$pid/cmdline" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
    rm -f "$pid_file"
  done
}
trap stop_all EXIT
trap 'exit 130' INT TERM
wait "$program_group"
