#!/usr/bin/env bash
# The window's longest frame while the clinic's server is silent, against the same window with
# the server answering; bench/store.sh prints it among its figures:
#   window_frame_online_ms value=X   the longest frame while a therapist clicks through patients
#   window_frame_frozen_ms value=X   and pages, the server answering / frozen with SIGSTOP (its
#                                    sockets open, nothing answered)
# A frame is the window thread's work between two waits for the next event (bench/frame_gaps.c,
# preloaded); the clicks (xdotool) choose each patient and show each page, so every click asks the
# store something. The start of the window is left out (TVX_FRAME_SKIP_MS).
# Usage: bench/window_frozen.sh BUILD_DIR WORK_FOLDER LOG_FOLDER   (needs DISPLAY and xdotool)
# WINDOW_FROZEN_CLICKS=N clicks N times (60); WINDOW_FROZEN_SHOT=PREFIX keeps a screenshot of each
# session's end (PREFIX-online.png, PREFIX-frozen.png), to see where the clicks went.
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: bench/window_frozen.sh BUILD_DIR WORK_FOLDER LOG_FOLDER}"
work="${2:?}"
logs="${3:?}"
host="$build/tevuno-host"
cmake --build "$build" --target tevuno-host tvx_Tolvamir sample_archive frame_gaps >/dev/null || exit 1
command -v xdotool >/dev/null || { echo "# window_frame: no xdotool" >>"$logs/store.txt"; exit 0; }

dir="$work/window_frozen"
rm -rf "$dir"
mkdir -p "$dir"
export HOME="$dir/home" XDG_DATA_HOME="$dir/home/data" XDG_CONFIG_HOME="$dir/home/config"
export XDG_STATE_HOME="$dir/home/state" APPDATA="$dir/appdata"
mkdir -p "$HOME" "$APPDATA/Quendel/Tevuno"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
pg="$dir/pg"
window=""
cleanup() {
  [ -n "$window" ] && kill -9 "$window" 2>/dev/null
  bash scripts/pg_test_server.sh thaw "$pg" >/dev/null 2>&1
  bash scripts/pg_test_server.sh stop "$pg" >/dev/null 2>&1
}
trap cleanup EXIT
bash scripts/pg_test_server.sh start "$pg" >/dev/null
if [ ! -f "$pg/socket_dir" ]; then
  echo "# window_frame: $(cat "$pg/unavailable" 2>/dev/null)" >>"$logs/store.txt"
  exit 0
fi
sock=$(cat "$pg/socket_dir")
psql -qX "host=$sock user=postgres dbname=postgres" -c "CREATE DATABASE clinic" || exit 1
address="postgresql:///clinic?host=$sock&user=postgres"
# Three patients with a history each, so that every page has something to read.
printf 'wait 2s\nesc\nesc\n' >"$dir/short.script"
for p in "Anna Nowak" "Jan Kos" "Ola Lis"; do
  "$host" --headless --patient "$p" --store "$address" --trainings 5 --script "$dir/short.script" \
    >>"$logs/window_frozen.out" 2>&1 || exit 1
done

# One session of the window: clicks through the three patients and four pages, CLICKS times,
# with the server in STATE (online, frozen); prints the longest frame in ms.
session() {
  local state="$1" clicks=${WINDOW_FROZEN_CLICKS:-60}
  rm -f "$dir/frames.txt"
  LD_PRELOAD="$build/bench/libframe_gaps.so" TVX_FRAME_LOG="$dir/frames.txt" TVX_FRAME_SKIP_MS=4000 \
    "$host" --window 1024x658 --store "$address" >>"$logs/window_frozen.out" 2>&1 &
  window=$!
  sleep 4.5
  local wid
  wid=$(xdotool search --onlyvisible --pid "$window" 2>/dev/null | head -1)
  [ -n "$wid" ] || { echo "no window" >&2; return; }
  [ "$state" = frozen ] && bash scripts/pg_test_server.sh freeze "$pg" >/dev/null
  # Rows of the patient list, then the pages Historia, Słowa, Cele, Ustawienia.
  local spots=("60 69" "461 20" "60 87" "561 20" "60 105" "661 20" "60 69" "327 20")
  for i in $(seq 0 $((clicks - 1))); do
    xdotool mousemove --window "$wid" ${spots[$((i % ${#spots[@]}))]} click 1
    sleep 0.25
  done
  [ -n "${WINDOW_FROZEN_SHOT:-}" ] && import -window root "$WINDOW_FROZEN_SHOT-$state.png"
  [ "$state" = frozen ] && bash scripts/pg_test_server.sh thaw "$pg" >/dev/null
  kill -TERM "$window" 2>/dev/null
  wait "$window" 2>/dev/null
  window=""
  awk '{print $2}' "$dir/frames.txt" 2>/dev/null
}

online=$(session online)
frozen=$(session frozen)
echo "window_frame_online_ms value=${online:-none}"
echo "window_frame_frozen_ms value=${frozen:-none}"
echo "# the window's longest frame over 60 clicks through patients and pages: server answering" \
  "${online:-none} ms, server frozen ${frozen:-none} ms" >>"$logs/store.txt"
