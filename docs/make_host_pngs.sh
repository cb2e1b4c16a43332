#!/usr/bin/env bash
# Makes docs/host-patients.png (the patient list beside the module's settings),
# docs/host-history.png (a patient's history with its attendance and plot), docs/host-words.png (the
# patient's "Słowa" page), docs/host-goals.png (the patient's goals page), docs/host-report.png,
# docs/host-report-plan.png, docs/host-report-words.png, docs/host-report-confusions.png and
# docs/host-report-notes.png (the report's first page, its page of goals, attendance and notes, its
# pages "Trudne słowa" and "Pomyłki", its explanations), docs/host-family.png (the report's page
# for the patient and the family) and
# docs/host-workbook.png (the top of the exported workbook as LibreOffice prints it in the Polish
# locale): the real host in an X server of its own, over a store holding trainings that the
# headless host ran with simulated patients, goals and notes set with the command line.
#   bash docs/make_host_pngs.sh [BUILD_DIR]     (default build/debug, built already)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/debug}
. "$root/scripts/xvfb.sh"

work=$(mktemp -d /tmp/tvx_host_png.XXXXXX)
host=
trap '[ -n "$host" ] && kill "$host" 2>/dev/null; rm -rf "$work"' EXIT
export APPDATA="$work/appdata" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy
mkdir -p "$APPDATA/Quendel/Tevuno" "$XDG_DATA_HOME/tevuno"

# Trainings of three weeks for one patient, from weaker to stronger, by the headless host.
seed=1
for accuracy in 0.62 0.7 0.66 0.78 0.74 0.83 0.8 0.88 0.9; do
  "$build/tevuno-host" --headless --simulate "accuracy=$accuracy,second=0.9" --seed $seed \
    --settings "TolvamirECzasTreningu=10" --results "$work/runs.jsonl" >/dev/null
  seed=$((seed + 1))
done
# They wait in the store's fallback file as the records of "Anna Kowalska", two or three days
# apart with a break of two and a half weeks after the sixth; the host imports them when it
# starts. Two more patients have one training each.
python3 - "$work/runs.jsonl" "$XDG_DATA_HOME/tevuno/results.db.fallback.jsonl" <<'PY'
import json, sys, time
from datetime import datetime
lines = [json.loads(l) for l in open(sys.argv[1])]
start = int(time.mktime((2026, 11, 30, 9, 30, 0, 0, 0, -1))) * 1000
out = open(sys.argv[2], "w")
def put(r, name, ms):
    length = r["endedUnixMs"] - r["startedUnixMs"]
    answers = r.pop("answers", [])
    r.update(patientId=0, patientName=name, workstation="gabinet-2", startedUnixMs=ms, endedUnixMs=ms + length,
             date=(datetime.fromtimestamp(ms / 1000) - datetime(1899, 12, 30)).total_seconds() / 86400.0)
    r["idempotencyKey"] = "gabinet-2|%d|%s" % (ms, name)
    out.write(json.dumps(r, ensure_ascii=False) + "\n")
    # Its answers follow it, each under the training's key, as the journal keeps them.
    for a in answers:
        a.update(kind="answer", trainingKey=r["idempotencyKey"], patientId=0)
        a["key"] = "answer|%s|%d" % (r["idempotencyKey"], a["answerNumber"])
        out.write(json.dumps(a, ensure_ascii=False) + "\n")
for i, r in enumerate(lines):
    put(r, "Anna Kowalska", start + (i * 72 - (i % 2) * 24 + i % 3 + (14 * 24 if i >= 6 else 0)) * 3600 * 1000)
put(dict(lines[0]), "Jan Wiśniewski", start + 3600 * 1000)
put(dict(lines[1]), "Zofia Nowak", start + 7200 * 1000)
PY

start_private_x
start_host() {
  "$build/tevuno-host" --patient "Anna Kowalska" >"$work/out" 2>&1 &
  host=$!
  window=
  for _ in $(seq 1 100); do
    window=$(xdotool search --name '^Tevuno' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { cat "$work/out"; echo "the host window did not come up"; exit 1; }
  sleep 1.5
}
# The first start imports the fallback file and says so in its status line; the pictures show the
# second start, as a therapist sees the window on an ordinary day.
start_host
kill "$host" && wait "$host" 2>/dev/null || true
# Two goals and two notes, as a therapist sets them.
"$build/tevuno-host" goal add --patient "Anna Kowalska" --right 75 --level 1 --in-a-row 2 --from 2026-11-30 >/dev/null
"$build/tevuno-host" goal add --patient "Anna Kowalska" --right 90 --level 3 --kind kolekcje --from 2026-12-15 \
  --target 2027-01-31 >/dev/null
"$build/tevuno-host" note --patient "Anna Kowalska" --training 3 "Pary z głoską sz mylone; dobrze skupiona." >/dev/null
"$build/tevuno-host" note --patient "Anna Kowalska" --training 7 \
  "Po przerwie świątecznej wolniej, potem lepiej; ćwiczyć w domu z obrazkami." >/dev/null
start_host
shot() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
  echo "wrote $1"
}
shot "$here/host-patients.png"
# The "Historia" page button, the second above the pages, then "Cele", the third.
xdotool mousemove --window "$window" 462 21 click 1
sleep 1
shot "$here/host-history.png"
# The "Słowa" page button, right of "Historia", then "Cele".
xdotool mousemove --window "$window" 562 21 click 1
sleep 1
shot "$here/host-words.png"
xdotool mousemove --window "$window" 662 21 click 1
sleep 1
shot "$here/host-goals.png"

# The report is written from the store the host has just filled (it imported the fallback file).
kill "$host" && wait "$host" 2>/dev/null || true
host=
"$build/tevuno-host" report --patient "Anna Kowalska" -o "$work/report.pdf"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$work/report.pdf" "$work/report"
cp "$work/report.png" "$here/host-report.png"
echo "wrote $here/host-report.png"
# The pages after the table: goals, attendance and notes; the explanations; last, the family's.
last=$(pdfinfo "$work/report.pdf" | sed -n 's/^Pages: *//p')
page() {
  pdftoppm -png -r 80 -f "$1" -l "$1" -singlefile "$work/report.pdf" "$work/page"
  cp "$work/page.png" "$here/$2"
  echo "wrote $here/$2"
}
page 2 host-report-plan.png
# The pages "Trudne słowa" and "Pomyłki": the first page that begins with each title.
page_of() {
  local n
  for n in $(seq 1 "$last"); do
    pdftotext -f "$n" -l "$n" "$work/report.pdf" - | head -1 | grep -q "^$1" && { echo "$n"; return; }
  done
}
for part in "Trudne słowa:host-report-words.png" "Pomyłki:host-report-confusions.png"; do
  n=$(page_of "${part%%:*}")
  [ -n "$n" ] || { echo "the report has no page ${part%%:*}"; exit 1; }
  page "$n" "${part#*:}"
done
page $((last - 1)) host-report-notes.png
page "$last" host-family.png

"$build/tevuno-host" export --patient "Anna Kowalska" --format xlsx -o "$work/historia.xlsx"
LANG=pl_PL.UTF-8 LC_ALL=pl_PL.UTF-8 soffice -env:UserInstallation="file://$work/office" --headless \
  --convert-to pdf --outdir "$work" "$work/historia.xlsx" >/dev/null 2>&1
pdftoppm -png -r 110 -f 1 -l 1 -singlefile "$work/historia.pdf" "$work/workbook"
# The page's top: the headings and the rows.
convert "$work/workbook.png" -trim +repage -bordercolor white -border 12 "$here/host-workbook.png"
echo "wrote $here/host-workbook.png"
