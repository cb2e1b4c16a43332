#!/usr/bin/env bash
# End to end: a host killed with SIGKILL in the middle of a run of trainings loses none of the
# trainings it had stored. Three trainings run (each stopped with Esc twice, the next started with
# Enter in the host window), the host is killed during the fourth; the store then holds the three,
# finished, and the fourth as it started, marked not finished; every line the host had written to
# --results is among them, the database is intact and the next host opens it.
# Usage: host_kill.sh BUILD_DIR   (skips with 77 when there is no display, xdotool or sqlite3)
set -uo pipefail
build="$1"
. "$(dirname "$0")/host_lib.sh"
e2e_begin
command -v sqlite3 >/dev/null || { echo "no sqlite3"; exit 77; }
db="$XDG_DATA_HOME/tevuno/results.db"

"$build/tevuno-host" --window 1024x768 --patient "Ola Wrona" --start \
  --results "$work/results.jsonl" >"$work/out" 2>&1 &
host=$!
for n in 1 2 3; do
  wait_until "[ \$(trainings_begun) -ge $n ]"
  sleep 2
  xdotool key Escape; sleep 1.5; xdotool key Escape
  wait_until "[ -f '$work/results.jsonl' ] && [ \$(wc -l <'$work/results.jsonl') -ge $n ]"
  sleep 1
  # Enter in the host window starts the next training.
  xdotool key Return
done
wait_until "[ \$(trainings_begun) -ge 4 ]"
sleep 1
kill -9 "$host"
wait "$host" 2>/dev/null
host=

lines=$(wc -l <"$work/results.jsonl")
[ "$lines" -eq 3 ] || fail "expected 3 results lines, found $lines"
[ "$(sqlite3 "$db" 'PRAGMA integrity_check')" = ok ] || fail "the database is damaged"
stored=$(sqlite3 "$db" 'SELECT COUNT(*) FROM trainings WHERE finished = 1')
[ "$stored" -eq 3 ] || fail "the store holds $stored finished trainings, expected 3"
unfinished=$(sqlite3 "$db" 'SELECT COUNT(*) FROM trainings WHERE finished = 0')
[ "$unfinished" -eq 1 ] || fail "the store holds $unfinished unfinished trainings, expected the killed one"
while IFS= read -r line; do
  key=$(printf '%s' "$line" | python3 -c 'import json,sys; print(json.load(sys.stdin)["idempotencyKey"])')
  [ "$(sqlite3 "$db" "SELECT COUNT(*) FROM trainings WHERE idempotency_key = '$key'")" -eq 1 ] \
    || fail "training $key is not in the store"
done <"$work/results.jsonl"
# The next host reads them back.
csv=$("$build/tevuno-host" export --patient "Ola Wrona" --format csv) || fail "export failed"
[ "$(printf '%s\n' "$csv" | tail -n +2 | wc -l)" -eq 4 ] || fail "export does not show the four trainings"
people=$("$build/tevuno-host" export --patient "Ola Wrona" --format csv-pl) || fail "export failed"
printf '%s\n' "$people" | tail -n 1 | grep -q 'nie ukończony' || fail "export does not say the last was not finished"
echo "ok"
