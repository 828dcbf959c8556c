#!/bin/bash
# Plays the menu game under Xvfb with openbox as a player would: opens the
# bar's "View" menu and its submenu with the mouse and keys, then a pop-up
# with a right click, chooses "Quit" from it with the keyboard and checks
# that the game ended. Screenshots go to OUT_DIR.
# Usage: xvfb_tour.sh BUILD_DIR OUT_DIR
set -eu
build=$1
out=$2
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$build/tools/build/mireta-build" "$(dirname "$0")" "$game"
export DISPLAY=:57
Xvfb :57 -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$build/src/app/mireta" --no-sound "$game" &
player=$!
sleep 3
wid=$(xdotool search --name "Mireta menus" | head -1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 95)) $((Y + 6))
sleep 0.5
xdotool mousedown 1 && sleep 0.2 && xdotool mouseup 1 && sleep 0.7
xdotool key Down && sleep 0.2 && xdotool key Down && sleep 0.2 && xdotool key Right && sleep 0.5
import -window "$wid" "$out/menu-bar.png"
xdotool key Escape && sleep 0.3 && xdotool key Escape && sleep 0.5
xdotool mousemove $((X + 300)) $((Y + 300)) && sleep 0.5
xdotool mousedown 3 && sleep 0.2 && xdotool mouseup 3 && sleep 0.8
xdotool key Down && sleep 0.3
import -window "$wid" "$out/menu-popup.png"
xdotool key Down && sleep 0.2 && xdotool key Return && sleep 1
status=0
if kill -0 "$player" 2>/dev/null; then
  echo "the game did not end after Quit" >&2
  kill "$player"
  status=1
fi
kill "$wm" "$xvfb" 2>/dev/null || true
exit $status
