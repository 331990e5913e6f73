#!/usr/bin/env bash
# With the program running under scripts/run.sh (DISPLAY and XAUTHORITY as run.sh prints them) and
# its order page shown, opens 订单录入 and checks that a capture of the screen shows the dialog
# drawn, not solid black. It captures with scripts/xshot.py: xwd -root and ImageMagick's import
# return a window that lies wholly over another one as black on this display (see xshot.py).
#   scripts/check-dialog-shot.sh [out.png]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
: "${DISPLAY:?run.sh prints the display to use}"
for tool in xdotool python3; do
  command -v "$tool" >/dev/null || { echo "check-dialog-shot: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

main="$(xdotool search --onlyvisible --name '^Quillark打印$' | head -1)"
[ -n "$main" ] || { echo "check-dialog-shot: the program's main window is not shown" >&2; exit 2; }
eval "$(xdotool getwindowgeometry --shell "$main")"
# 订单录入 stands at the left of the order page's second tool row.
xdotool mousemove "$((X + 57))" "$((Y + 100))" click 1

dialog=""
for _ in $(seq 40); do
  dialog="$(xdotool search --onlyvisible --name '^订单录入$' | head -1 || true)"
  [ -n "$dialog" ] && break
  sleep 0.25
done
[ -n "$dialog" ] || { echo "check-dialog-shot: 订单录入 did not open" >&2; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
[ -n "${1:-}" ] && python3 "$here/xshot.py" "$1"
drawn="$(python3 "$here/xshot.py" --drawn "$X" "$Y" "$WIDTH" "$HEIGHT")"
xdotool key --window "$dialog" Escape >/dev/null 2>&1 || true
if python3 -c "import sys; sys.exit(0 if float('$drawn') >= 0.5 else 1)"; then
  echo "check-dialog-shot: 订单录入 is drawn in the screen capture ($drawn of its pixels not black)."
else
  echo "check-dialog-shot: 订单录入 is black in the screen capture ($drawn of its pixels not black)." >&2
  exit 1
fi
