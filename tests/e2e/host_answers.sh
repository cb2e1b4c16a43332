#!/usr/bin/env bash
# End to end: every answer in a real window is stored as it is given, timed by the click itself.
# The patient clicks a tile every 1.7 s, each click bracketed by the wall clock; every stored answer
# was given (its input time) within one display frame of one of those clicks, and its reaction in
# milliseconds is that moment less the end of the word. Then the host is killed with SIGKILL in
# the middle of the training: the answers so far are in the store once each (numbered 1, 2, ...
# without a gap), under a training marked not finished, and the next start (which offers the
# journal to the store again) changes none of that and shows the training as not finished.
# Usage: host_answers.sh BUILD_DIR   (skips with 77 when there is no display, xdotool or sqlite3)
set -uo pipefail
build="$1"
. "$(dirname "$0")/host_lib.sh"
e2e_begin
command -v sqlite3 >/dev/null || { echo "no sqlite3"; exit 77; }
# The module's clock is local time; in UTC its dates are the wall clock's.
export TZ=UTC
db="$XDG_DATA_HOME/tevuno/results.db"
frame=17  # ms: one frame of a 60 Hz display

"$build/tevuno-host" --window 1024x768 --patient "Ewa Próba" --start >"$work/out" 2>&1 &
host=$!
wait_until "[ \$(trainings_begun) -ge 1 ]"
answers() { sqlite3 "$db" 'SELECT COUNT(*) FROM answers' 2>/dev/null || echo 0; }
: >"$work/clicks"
for _ in $(seq 1 40); do
  before=$(date +%s%3N)
  xdotool mousemove 256 345 click 1
  after=$(date +%s%3N)
  echo "$before $after" >>"$work/clicks"
  [ "$(answers)" -ge 4 ] && break
  sleep 1.7
done
[ "$(answers)" -ge 4 ] || fail "fewer than 4 answers stored after 40 clicks"
kill -9 "$host"
wait "$host" 2>/dev/null
host=

[ "$(sqlite3 "$db" 'PRAGMA integrity_check')" = ok ] || fail "the database is damaged"
sqlite3 -separator ' ' "$db" \
  "SELECT a.answer_number, CAST(ROUND((a.input_time - 25569) * 86400000) AS INTEGER),
          CAST(ROUND((a.input_time - a.word_end_time) * 86400000) AS INTEGER), a.reaction_ms, a.input, a.pauses
   FROM answers a ORDER BY a.answer_number" >"$work/stored"
python3 - "$work/clicks" "$work/stored" "$frame" <<'EOF' || fail "the stored answers do not follow the clicks"
import sys
clicks = [tuple(map(int, l.split())) for l in open(sys.argv[1])]
stored = [tuple(map(int, l.split())) for l in open(sys.argv[2])]
frame = int(sys.argv[3])
ok = True
for number, (n, at, sinceWord, ms, device, pauses) in enumerate(stored, 1):
    near = [c for c in clicks if c[0] - frame <= at <= c[1] + frame]
    if n != number:
        print(f"answer {n} where {number} was due"); ok = False
    if not near:
        nearest = min(clicks, key=lambda c: abs(c[0] - at))
        print(f"answer {n}: given at {at}, no click within {frame} ms of it (nearest {nearest}: {at - nearest[0]} ms)"); ok = False
    if pauses == 0 and abs(sinceWord - ms) > 1:
        print(f"answer {n}: {ms} ms stored, {sinceWord} ms from the end of the word to the click"); ok = False
    if device != 1:
        print(f"answer {n}: given with device {device}, not the mouse"); ok = False
    if ok:
        print(f"answer {n}: clicked at {at} (click between {near[0][0]} and {near[0][1]}), {ms} ms after the word")
sys.exit(0 if ok and stored else 1)
EOF
given=$(wc -l <"$work/stored")
check_store() {
  [ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM trainings')" -eq 1 ] || fail "expected one training"
  [ "$(sqlite3 "$db" 'SELECT finished FROM trainings')" -eq 0 ] || fail "the killed training is marked finished"
  [ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM answers')" -eq "$given" ] || fail "answers changed: expected $given"
  [ "$(sqlite3 "$db" 'SELECT COUNT(DISTINCT answer_number) FROM answers')" -eq "$given" ] || fail "an answer twice"
  [ "$(sqlite3 "$db" 'SELECT MAX(answer_number) FROM answers')" -eq "$given" ] || fail "a gap in the answers"
  [ "$(sqlite3 "$db" 'SELECT total FROM trainings')" -eq "$given" ] || fail "the training does not count its answers"
}
check_store
# The next start: what waited in the journal goes to the store (once), and the history says so.
"$build/tevuno-host" --window 1024x768 --patient "Ewa Próba" >"$work/out" 2>&1 &
host=$!
wait_until "xdotool search --name Tevuno >/dev/null 2>&1"
sleep 1
kill -TERM "$host"
wait_host_end
[ "$rc" -eq $((128 + 15)) ] || [ "$rc" -eq 0 ] || fail "the next host ended with $rc"
people=$("$build/tevuno-host" export --patient "Ewa Próba" --format csv-pl) || fail "export failed"
check_store
printf '%s\n' "$people" | tail -n 1 | grep -q 'nie ukończony' || fail "the history does not say it was not finished"
echo "ok: $given answers"
