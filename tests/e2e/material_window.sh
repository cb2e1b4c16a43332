#!/usr/bin/env bash
# End to end: tevuno-material in an X server of its own with a window manager. Its window's close
# box ends the program (exit 0), and so does SIGTERM (128 + 15); a take being recorded when either
# comes is kept as "Zatrzymaj" keeps it (the earlier recording moved to replaced/).
# Usage: material_window.sh BUILD_DIR SOURCE_DIR
#   (skips with 77 when Xvfb, xdotool or openbox is missing)
set -uo pipefail
build="$1" source="$2"
for tool in Xvfb xdotool openbox python3; do
  command -v "$tool" >/dev/null || { echo "no $tool"; exit 77; }
done
. "$source/scripts/xvfb.sh"
. "$source/tests/e2e/host_lib.sh"
start_private_x 1280x1024 || exit 1
e2e_begin
_wm_pid=""
trap '[ -n "$host" ] && kill -9 "$host" 2>/dev/null; [ -n "$_wm_pid" ] && kill "$_wm_pid" 2>/dev/null; kill "$_xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
start_window_manager || exit 1

# A pair with its pictures and recordings, from the sample's sources.
folder="$work/słowa"
mkdir -p "$folder/pictures" "$folder/recordings"
printf 'pary\t1\tkot\tkos\n' >"$folder/material.tsv"
for w in kot kos; do
  cp "$source/data/archive/pic/$w.jpg" "$folder/pictures/"
  cp "$source/data/archive/wav/$w.wav" "$folder/recordings/"
done
# The microphone: SDL's disk driver reads 32-bit float samples at 22050 Hz, here 0.4 s of
# silence, 0.8 s of a 440 Hz tone and silence after it.
python3 - "$work/mic.raw" <<'EOF'
import math, struct, sys
rate = 22050
samples = [0.0] * int(0.4 * rate)
samples += [0.3 * math.sin(2 * math.pi * 440 * i / rate) for i in range(int(0.8 * rate))]
samples += [0.0] * int(30 * rate)
open(sys.argv[1], "wb").write(struct.pack("<%df" % len(samples), *samples))
EOF
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/mic.raw" SDL_DISKAUDIOFILE="$work/speaker.raw"

window_id() { xdotool search --onlyvisible --name 'Materia' 2>/dev/null | head -1; }

# Starts the page on the folder, waits for its window, chooses "kot" and starts a take.
start_take() {
  set -m
  "$build/tevuno-material" "$folder" >"$work/out" 2>&1 &
  host=$!
  set +m
  wait_until '[ -n "$(window_id)" ]'
  id=$(window_id)
  sleep 1
  xdotool mousemove --window "$id" 160 100 click 1  # the first tile: kot
  sleep 0.5
  xdotool mousemove --window "$id" 341 616 click 1  # Nagraj
  sleep 2.5
}

# The take replaced kot.wav (a trimmed 0.8 s tone, far shorter than the sample's word) and the
# sample's recording is kept in replaced/.
take_kept() {
  cmp -s "$source/data/archive/wav/kot.wav" "$folder/replaced/recordings/kot.wav" || fail "$1: the earlier recording was not kept"
  cmp -s "$source/data/archive/wav/kot.wav" "$folder/recordings/kot.wav" && fail "$1: the take was not saved"
  rm -rf "$folder/replaced"
  cp "$source/data/archive/wav/kot.wav" "$folder/recordings/"
}

# The close box (the window manager's Alt+F4) during a take.
start_take
xdotool windowactivate --sync "$id" key alt+F4
wait_host_end
[ $rc -eq 0 ] || fail "close box: exit code $rc, expected 0"
take_kept "close box"
echo "close box: ended, take kept"

# SIGTERM during a take.
start_take
kill -TERM "$host"
wait_host_end
[ $rc -eq 143 ] || fail "SIGTERM: exit code $rc, expected 143"
take_kept "SIGTERM"
echo "SIGTERM: ended, take kept"

# The close box with nothing under way.
set -m
"$build/tevuno-material" "$folder" >"$work/out" 2>&1 &
host=$!
set +m
wait_until '[ -n "$(window_id)" ]'
sleep 1
xdotool windowactivate --sync "$(window_id)" key alt+F4
wait_host_end
[ $rc -eq 0 ] || fail "close box: exit code $rc, expected 0"
cmp -s "$source/data/archive/wav/kot.wav" "$folder/recordings/kot.wav" || fail "a recording changed with no take"
echo "ok"
