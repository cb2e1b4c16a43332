#!/usr/bin/env bash
# Makes the README's pictures of a training from a real run: the host program in an X server of
# its own (Xvfb, 1024x768, with the openbox window manager), driven with xdotool as a therapist and
# a patient would drive it, photographed with ImageMagick. Writes into docs/:
#   task-2.png          a task of two pictures (the first level of pairs)
#   feedback.png        the feedback right after the patient answered
#   pause-summary.png   the summary shown during a pause
#   task-6.png          a task of six pictures (the last level of collections)
# Usage: scripts/screenshots.sh [BUILD_DIR]   (without one: set up and build the release preset)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-}"
if [ -z "$build" ]; then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release
  build=build/release
fi
build=$(cd "$build" && pwd)
out=$(pwd)/docs
width=1024 height=768

. scripts/xvfb.sh
start_private_x "${width}x${height}"
work=$(mktemp -d)
host="" _wm_pid=""
cleanup() {
  [ -n "$host" ] && kill "$host" 2>/dev/null
  [ -n "$_wm_pid" ] && kill "$_wm_pid" 2>/dev/null
  kill "$_xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Everything the host keeps (patients, results, logs) goes to this run's own folder.
export HOME="$work/home" APPDATA="$work/home/appdata" XDG_DATA_HOME="$work/home/data"
mkdir -p "$APPDATA/Quendel/Tevuno" "$XDG_DATA_HOME"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

start_window_manager

say() { echo "screenshots: $*"; }
fail() {
  echo "screenshots: $*" >&2
  cat "$work/host.txt" >&2 || true
  exit 1
}
wait_for() {
  local what="$1" deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$host" 2>/dev/null || fail "the host ended early"
    if eval "$what"; then return 0; fi
    sleep 0.3
  done
  fail "timed out waiting for: $what"
}
start_host() {
  "$build/tevuno-host" --patient "Anna Nowak" --quit-after-training >"$work/host.txt" 2>&1 &
  host=$!
  wait_for 'xdotool search --onlyvisible --name "^Tevuno" >/dev/null 2>&1'
  sleep 1
}
end_host() {
  local deadline=$((SECONDS + 30))
  while kill -0 "$host" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.3; done
  if kill -0 "$host" 2>/dev/null; then fail "the host did not end after the training"; fi
  host=""
}
shoot_root() { import -window root "$work/shot.png"; }
# The share of the last screenshot in one colour.
share_of() { convert "$work/shot.png" -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:mean]' info:; }
more_than() { awk -v f="$1" -v limit="$2" 'BEGIN { exit !(f > limit) }'; }
# A task waits for its answer: the exercise's light green in the top corner, white tiles (2 % of
# the screen or more) and the yellow ring of the cursor around one of them.
task_waits() {
  shoot_root
  [ "$(convert "$work/shot.png" -format '%[hex:p{2,2}]' info:)" = 7DD2A4 ] || return 1
  more_than "$(share_of white)" 0.02 && more_than "$(share_of '#FCE903')" 0.001
}
# The answer is being judged: the ring has given way to the feedback's green or red frame.
feedback_shown() {
  shoot_root
  ! more_than "$(share_of '#FCE903')" 0 && { more_than "$(share_of '#59B32F')" 0.001 || more_than "$(share_of '#FF0000')" 0.001; }
}
# The pause hides the tiles.
tiles_hidden() {
  shoot_root
  ! more_than "$(share_of white)" 0.02
}
# The module's settings panel: the bounding box of its blue, as "X Y".
panel_origin() {
  import -window root "$work/panel.png"
  convert "$work/panel.png" -fill black +opaque '#8CA9D9' -fill white -opaque '#8CA9D9' -format '%@\n' info: |
    sed -E 's/^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$/\1 \2/'
}
start_training() {
  # "Rozpocznij trening" is the window's default button.
  xdotool key Return
  wait_for task_waits
  sleep 1
  shoot_root
}
stop_training() {
  xdotool key Escape
  sleep 1.5
  xdotool key Escape
  end_host
}

# A task of two pictures, the patient's answer, and a pause.
start_host
start_training
cp "$work/shot.png" "$out/task-2.png"
say "task-2.png"
# The first level has two tiles, in the left and the right half.
xdotool mousemove $((width / 4)) $((height * 45 / 100)) click 1
wait_for feedback_shown
sleep 0.3
import -window root "$out/feedback.png"
say "feedback.png"
wait_for task_waits
sleep 1
xdotool key Pause
wait_for tiles_hidden
sleep 0.5
import -window root "$out/pause-summary.png"
say "pause-summary.png"
xdotool key Pause
wait_for task_waits
stop_training

# A task of six pictures: the difficulty level (the first spin of the module's panel, at its
# place in the panel) raised to its highest.
start_host
read -r px py < <(panel_origin)
[ -n "${py:-}" ] || fail "the module's settings panel was not found"
xdotool mousemove $((px + 179)) $((py + 51)) click 1
sleep 0.3
for _ in $(seq 1 10); do
  xdotool key Up
  sleep 0.05
done
sleep 0.3
start_training
cp "$work/shot.png" "$out/task-6.png"
say "task-6.png"
stop_training
say "done: $out"
