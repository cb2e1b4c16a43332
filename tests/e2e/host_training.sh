#!/usr/bin/env bash
# End to end: the host program loads the module and the sample archive, starts a training in a
# real window, the user answers with clicks and stops with Esc twice; the host must receive exactly
# one results record with the answers, its host values, the settings text and the user's break,
# and exit cleanly.
# Usage: host_training.sh BUILD_DIR   (skips with 77 when there is no display or no xdotool)
set -uo pipefail
build="$1"
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }
command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }

out=$(mktemp)
trap 'kill "$host" 2>/dev/null; rm -rf "$out" "$APPDATA"' EXIT
# The log goes to a folder of this test's own.
export APPDATA=$(mktemp -d)
export XDG_DATA_HOME="$APPDATA/data"
mkdir -p "$APPDATA/Quendel/Tevuno"
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$build/tevuno-host" --window 1024x768 --patient "Anna Nowak" --start --quit-after-training >"$out" 2>&1 &
host=$!

wait_for() {
  local what="$1" deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$host" 2>/dev/null || { echo "host ended early"; cat "$out"; exit 1; }
    if eval "$what"; then return 0; fi
    sleep 0.5
  done
  echo "timed out waiting for: $what"; cat "$out"; exit 1
}
window_up() { xdotool search --name "Tevuno" >/dev/null 2>&1; }
wait_for window_up
# The training has started once the settings line is in the log (CP1250 bytes, matched loosely).
log="$APPDATA/Quendel/Tevuno/Log/tvx_Tolvamir"
started() { LC_ALL=C grep -qaE 'W.a.ciwo' "$log"/*.log 2>/dev/null; }
wait_for started
# After the spoken prompt the first task appears; clicks before it are ignored, so click the left
# tile every two seconds for a while: at least one of them answers a task.
for _ in 1 2 3 4 5 6 7 8; do
  xdotool mousemove 256 345 click 1
  sleep 2
done
sleep 4
xdotool key Escape
sleep 2
xdotool key Escape
deadline=$((SECONDS + 30))
while kill -0 "$host" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.5; done
if kill -0 "$host" 2>/dev/null; then echo "host did not end"; cat "$out"; exit 1; fi
wait "$host"; rc=$?
cat "$out"
[ $rc -eq 0 ] || { echo "host exit code $rc"; exit 1; }
[ "$(grep -c '^results:' "$out")" -eq 1 ] || { echo "expected exactly one results record"; exit 1; }
grep -q 'userBreak=1' "$out" || { echo "the user's break is missing"; exit 1; }
# The host values: the patient's id in the store and the training's number among the patient's.
grep -q 'session=1/1 ' "$out" || { echo "the host values are missing"; exit 1; }
grep -q 'stored=store$' "$out" || { echo "the record was not stored"; exit 1; }
grep -qE 'total=[1-9]' "$out" || { echo "no answer was recorded"; exit 1; }
grep -q '^settings: TolvamirCBInfoPanel=poziom;' "$out" || { echo "the settings text is missing"; exit 1; }
echo "ok"
