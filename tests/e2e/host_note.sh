#!/usr/bin/env bash
# End to end: the note of a training typed in the real window. A training runs (stopped with Esc
# twice); the window then offers its note under the pages; it is typed with xdotool and saved with
# the button. The note is in the store, in the export and in the report's text. Then a second
# training runs, a note is typed and not saved, and the host is killed with SIGKILL while the note
# field is open: both trainings are in the store, the database is intact, nothing waits in the
# journal, and the next host reads both back.
# Usage: host_note.sh BUILD_DIR   (skips with 77 without a display, xdotool, sqlite3 or pdftotext)
set -uo pipefail
build="$1"
. "$(dirname "$0")/host_lib.sh"
e2e_begin
command -v sqlite3 >/dev/null || { echo "no sqlite3"; exit 77; }
command -v pdftotext >/dev/null || { echo "no pdftotext"; exit 77; }
db="$XDG_DATA_HOME/tevuno/results.db"
note="Skupiona, pary bez bledow; zmeczona pod koniec."

"$build/tevuno-host" --window 1024x768 --patient "Ola Wrona" --start --results "$work/results.jsonl" \
  >"$work/out" 2>&1 &
host=$!

results() { [ -f "$work/results.jsonl" ] && wc -l <"$work/results.jsonl" || echo 0; }
# Clicks at a point of the host window's client area (its pages are laid out in fixed pixels: the
# note row at 592 (below the band of notices), its field from x 500, its button at the right end; the start button below).
window=
click() {
  [ -n "$window" ] || window=$(xdotool search --name '^Tevuno - ' | head -1)
  [ -n "$window" ] || fail "the host window is not there"
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.5
}
stop_training() {
  sleep 2
  xdotool key Escape; sleep 1.5; xdotool key Escape
}

wait_until "[ \$(trainings_begun) -ge 1 ]"
stop_training
wait_until "[ \$(results) -ge 1 ]"
sleep 1.5
click 640 603          # the note field
xdotool type --delay 30 "$note"
click 955 603          # "Zapisz notatkę"
wait_until "[ \"\$(sqlite3 '$db' 'SELECT COUNT(*) FROM training_notes')\" -ge 1 ]"
[ "$(sqlite3 "$db" 'SELECT text FROM training_notes')" = "$note" ] || fail "the stored note is not what was typed"
key=$(python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["idempotencyKey"])' \
  "$work/results.jsonl")
[ "$(sqlite3 "$db" "SELECT training_key FROM training_notes")" = "$key" ] || fail "the note is not the training's"

# The second training, started with the button (the note field has the keyboard now).
click 783 683
wait_until "[ \$(trainings_begun) -ge 2 ]"
stop_training
wait_until "[ \$(results) -ge 2 ]"
sleep 1.5
click 640 603
xdotool type --delay 30 "niezapisana"
sleep 0.5
kill -9 "$host"
wait "$host" 2>/dev/null
host=

[ "$(sqlite3 "$db" 'PRAGMA integrity_check')" = ok ] || fail "the database is damaged"
[ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM trainings WHERE finished = 1')" -eq 2 ] || fail "a training was lost"
journal="$db.fallback.jsonl"
if [ -f "$journal" ]; then
  python3 - "$journal" <<'PY' || fail "something waits in the journal"
import json, sys
entries, sent = set(), set()
for line in open(sys.argv[1]):
    j = json.loads(line)
    (sent if j.get("kind") == "sent" else entries).add(j.get("key") or j.get("idempotencyKey"))
sys.exit(1 if entries - sent else 0)
PY
fi

# The next host reads both back: the export and the report carry the note.
json=$("$build/tevuno-host" export --patient "Ola Wrona" --format json) || fail "export failed"
printf '%s' "$json" | python3 -c '
import json, sys
doc = json.load(sys.stdin)
assert len(doc["trainings"]) == 2, len(doc["trainings"])
assert doc["trainings"][0]["note"] == sys.argv[1], doc["trainings"][0]["note"]
assert doc["trainings"][1]["note"] is None, doc["trainings"][1]["note"]
' "$note" || fail "the export does not carry the note"
"$build/tevuno-host" report --patient "Ola Wrona" -o "$work/report.pdf" >/dev/null || fail "report failed"
pdftotext "$work/report.pdf" - | tr '\n' ' ' | grep -qF "$note" || fail "the report's text lacks the note"
echo "ok"
