#!/usr/bin/env bash
# With the program running under scripts/run.sh (DISPLAY and XAUTHORITY as run.sh prints them) and
# its order page shown, opens 订单录入 and checks that a capture of the screen shows the dialog
# drawn, not solid black. It captures with scripts/xshot.py: xwd -root and ImageMagick's import
# return a window that lies wholly over another one as black on this display (see xshot.py).
#   scripts/check-dialog-shot.sh [out.png]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
: "${DISPLAY:?run.sh prints the display to use}"
for tool in xdotool xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "check-dialog-shot: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

main="$(xdotool search --onlyvisible --name '^Quillark打印$' | head -1)"
[ -n "$main" ] || { echo "check-dialog-shot: the program's main window is not shown" >&2; exit 2; }
# X, Y, W, H of a window's inside on the screen (xdotool's position counts the frame twice).
place() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
read -r X Y _ _ < <(place "$main")
# 订单录入 stands at the left of the order page's second tool row.
xdotool mousemove "$((X + 57))" "$((Y + 101))" click 1

dialog=""
for _ in $(seq 40); do
  dialog="$(xdotool search --onlyvisible --name '^订单录入$' | head -1 || true)"
  [ -n "$dialog" ] && break
  sleep 0.25
done
[ -n "$dialog" ] || { echo "check-dialog-shot: 订单录入 did not open" >&2; exit 1; }
sleep 1
read -r X Y WIDTH HEIGHT < <(place "$dialog")
[ -n "${1:-}" ] && python3 "$here/xshot.py" "$1"
drawn="$(python3 "$here/xshot.py" --drawn "$X" "$Y" "$WIDTH" "$HEIGHT")"
# 取消 at the dialog's lower right closes it again.
xdotool mousemove "$((X + WIDTH - 31))" "$((Y + HEIGHT - 21))" click 1
if python3 -c "import sys; sys.exit(0 if float('$drawn') >= 0.5 else 1)"; then
  echo "check-dialog-shot: 订单录入 is drawn in the screen capture ($drawn of its pixels not black)."
else
  echo "check-dialog-shot: 订单录入 is black in the screen capture ($drawn of its pixels not black)." >&2
  exit 1
fi
