#!/usr/bin/env bash
# End to end, full screen: the host starts a training without --window in an X server of its own
# of the given size, bare (a kiosk station: nobody but the program places windows) or with a
# window manager. The exercise window must cover the whole screen by itself and show the exercise
# (its background to the corners, the tiles, the control bar along the bottom), take a click as
# an answer and end with Esc twice, handing over a record with that answer.
# Usage: host_fullscreen.sh BUILD_DIR SOURCE_DIR bare|wm WIDTHxHEIGHT
#   (skips with 77 when Xvfb, xdotool, ImageMagick or, for wm, openbox is missing)
set -uo pipefail
build="$1" source="$2" mode="$3" size="$4"
width="${size%x*}" height="${size#*x}"
for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "no $tool"; exit 77; }
done
[ "$mode" = bare ] || command -v openbox >/dev/null || { echo "no openbox"; exit 77; }

. "$source/scripts/xvfb.sh"
. "$source/tests/e2e/host_lib.sh"
start_private_x "$size" || exit 1
e2e_begin
_wm_pid=""
trap '[ -n "$host" ] && kill -9 "$host" 2>/dev/null; [ -n "$_wm_pid" ] && kill "$_wm_pid" 2>/dev/null; kill "$_xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
[ "$mode" = bare ] || start_window_manager || exit 1

"$build/tevuno-host" --patient "Pacjent testowy" --start --quit-after-training >"$work/out" 2>&1 &
host=$!

# Some window of the host lies at the screen's origin with the screen's size, as the X server
# has it (not what the program asked for).
covers_screen() {
  local id
  for id in $(xdotool search --onlyvisible --class tevuno-host 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | tr -d ' ' | sort >"$work/geometry.txt"
    if grep -qx "Absoluteupper-leftX:0" "$work/geometry.txt" && grep -qx "Absoluteupper-leftY:0" "$work/geometry.txt" &&
      grep -qx "Width:$width" "$work/geometry.txt" && grep -qx "Height:$height" "$work/geometry.txt"; then
      return 0
    fi
  done
  return 1
}
pixel() { convert "$work/shot.ppm" -format "%[hex:p{$1,$2}]" info: 2>/dev/null; }
# The screen shows the exercise: its light green to all four upper corners and the middle of the
# top, the control bar's blue along the bottom, and white tiles (at least 2 % of the screen).
shows_exercise() {
  import -window root -depth 8 "ppm:$work/shot.ppm" 2>/dev/null || return 1
  local x
  for x in 2 $((width / 2)) $((width - 3)); do
    [ "$(pixel "$x" 2)" = 7DD2A4 ] || return 1
  done
  [ "$(pixel 2 $((height / 3)))" = 7DD2A4 ] && [ "$(pixel $((width - 3)) $((height / 3)))" = 7DD2A4 ] || return 1
  local bar
  bar=$(convert "$work/shot.ppm" -crop "${width}x1+0+$((height - 6))" +repage -fill black +opaque '#85AAD3' \
    -fill white -opaque '#85AAD3' -format '%[fx:mean]' info:)
  awk -v f="$bar" 'BEGIN { exit !(f > 0.4) }' || return 1
  local white
  white=$(convert "$work/shot.ppm" -fill black +opaque white -format '%[fx:mean]' info:)
  awk -v f="$white" 'BEGIN { exit !(f > 0.02) }'
}

wait_until '[ "$(trainings_begun)" -ge 1 ]'
wait_until covers_screen
wait_until shows_exercise

# The first level has two tiles, in the left and the right half; the left one is always an answer.
for _ in 1 2 3 4 5 6; do
  xdotool mousemove $((width / 4)) $((height * 45 / 100)) click 1
  sleep 2
done
sleep 3
xdotool key Escape
sleep 2
xdotool key Escape
wait_host_end
[ $rc -eq 0 ] || fail "$mode $size: host exit code $rc"
[ "$(grep -c '^results:' "$work/out")" -eq 1 ] || fail "$mode $size: expected exactly one results record"
grep -qE 'total=[1-9]' "$work/out" || fail "$mode $size: no answer was recorded"
echo "ok: $mode $size"
