#!/usr/bin/env bash
# End to end: a host stopped from outside in the middle of a training (SIGTERM, SIGINT, SIGHUP)
# closes the exercise window the normal way, so the module delivers the training's record and the
# host stores it for the patient before it exits with 128 + the signal's number.
# Usage: host_signal.sh BUILD_DIR   (skips with 77 when there is no display or no xdotool)
set -uo pipefail
build="$1"
. "$(dirname "$0")/host_lib.sh"
e2e_begin

runs=0
for signal in TERM INT HUP; do
  runs=$((runs + 1))
  rm -rf "$APPDATA" "$work/results.jsonl"
  # set -m: the host gets signals of its own, not the ignored SIGINT of a background job.
  set -m
  "$build/tevuno-host" --window 1024x768 --patient "Jan Kos" --start \
    --results "$work/results.jsonl" >"$work/out" 2>&1 &
  host=$!
  set +m
  wait_until '[ $(trainings_begun) -ge 1 ]'
  sleep 2
  kill -s "$signal" "$host"
  wait_host_end
  expected=$((128 + $(kill -l "$signal")))
  [ $rc -eq $expected ] || fail "SIG$signal: exit code $rc, expected $expected"
  [ "$(wc -l <"$work/results.jsonl")" -eq 1 ] || fail "SIG$signal: expected one record"
  grep -q "\"hostValue1\":1,\"hostValue2\":$runs," "$work/results.jsonl" || { echo "SIG$signal: record without its host values"; cat "$work/results.jsonl"; exit 1; }
  grep -q '"props":"TolvamirCBInfoPanel=poziom;' "$work/results.jsonl" || { echo "SIG$signal: no settings text"; exit 1; }
  number=$(kill -l "$signal")
  grep -q "\"endReason\":\"signal:$number\"" "$work/results.jsonl" || { echo "SIG$signal: the record does not say the signal ended it"; cat "$work/results.jsonl"; exit 1; }
  LC_ALL=C grep -qa 'Zamkni' "$log"/*.log || { echo "SIG$signal: the window did not close the normal way"; exit 1; }
  # In the store, for the patient: one more training each time.
  stored=$("$build/tevuno-host" export --patient "Jan Kos" --format csv | tail -n +2 | wc -l)
  [ "$stored" -eq $runs ] || fail "SIG$signal: the store holds $stored trainings, expected $runs"
  echo "SIG$signal: record stored, exit code $rc"
done
echo "ok"
