#!/usr/bin/env bash
# Load and faults: ROOMS workstations (headless hosts, each its own patient, journal and host name
# where a UTS namespace can be made) train TRAININGS trainings each against one PostgreSQL server,
# while the server is frozen (SIGSTOP), killed with SIGKILL and started again, twice each, as the
# trainings reach it. Afterwards every training and every answer is on the server exactly once and
# nothing waits in any journal. The report says how many trainings went late (the server did not
# take them when they were handed over), how many records the rooms sent from their journals, and
# the longest a room waited, after its last training, for the server to take everything.
# The server is the test's own (scripts/pg_test_server.sh: a Unix socket in a temporary folder).
# Usage: clinic_load.sh SOURCE_DIR BUILD_DIR [ROOMS [TRAININGS]]   (skips with 77 without a server)
set -uo pipefail
src="$1"
build="$2"
rooms="${3:-50}"
trainings="${4:-10}"
deadline=$((SECONDS + 300))

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  bash "$src/scripts/pg_test_server.sh" thaw "$work/pg" >/dev/null 2>&1
  bash "$src/scripts/pg_test_server.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

server() { bash "$src/scripts/pg_test_server.sh" "$1" "$work/pg" >/dev/null; }
server start
if [ ! -f "$work/pg/socket_dir" ]; then echo "no PostgreSQL test server: $(cat "$work/pg/unavailable")"; exit 77; fi
sock=$(cat "$work/pg/socket_dir")
psql -qX "host=$sock user=postgres dbname=postgres" -c "CREATE DATABASE clinic" || exit 1
address="postgresql:///clinic?host=$sock&user=postgres"
count() { timeout 20 psql -qXAt "host=$sock user=postgres dbname=clinic" -c "$1" 2>/dev/null; }
# The store's tables exist before the rooms start, so that the first count can be read at once.
"$build/tevuno-host" store migrate --store "$address" >/dev/null || exit 1

if unshare --uts true 2>/dev/null; then uts=1; else uts=0; fi
# The rooms' messages are counted below: in English, whatever the caller's language.
export LC_ALL=C.UTF-8
now_ms() { date +%s%3N; }

start_ms=$(now_ms)
for r in $(seq -w 1 "$rooms"); do
  dir="$work/room$r"
  mkdir -p "$dir/appdata"
  export APPDATA="$dir/appdata" XDG_DATA_HOME="$dir/data" XDG_STATE_HOME="$dir/state"
  run=("$build/tevuno-host" --headless --seed "$((10#$r))" --trainings "$trainings" --patient "Pacjent $r"
    --store "$address" --store-wait 120s --results "$dir/results.jsonl")
  if [ $uts = 1 ]; then
    unshare --uts sh -c "hostname gabinet-$r && exec \"\$0\" \"\$@\"" "${run[@]}" >"$dir/out" 2>&1 &
  else
    "${run[@]}" >"$dir/out" 2>&1 &
  fi
  pids+=($!)
done

# The faults, each when the server holds a further share of the trainings; the rooms meanwhile
# keep training and keep what the server cannot take.
total=$((rooms * trainings))
faults=(freeze kill freeze kill)
next=0
stored=0
# Per room: when its last training was handed over (its results file full), and when it ended.
declare -A done_ms end_ms
while :; do
  now=$(now_ms)
  alive=0
  for i in "${!pids[@]}"; do
    r=$(printf "%0${#rooms}d" $((i + 1)))
    if [ -z "${done_ms[$r]:-}" ] && [ -f "$work/room$r/results.jsonl" ] &&
      [ "$(wc -l <"$work/room$r/results.jsonl")" -ge "$trainings" ]; then
      done_ms[$r]=$now
    fi
    if kill -0 "${pids[$i]}" 2>/dev/null; then
      alive=$((alive + 1))
    elif [ -z "${end_ms[$r]:-}" ]; then
      end_ms[$r]=$now
    fi
  done
  [ $alive -gt 0 ] || break
  [ $SECONDS -lt $deadline ] || { echo "the rooms did not end in time ($alive still run)"; exit 1; }
  if [ $next -lt ${#faults[@]} ]; then
    stored=$(count "SELECT count(*) FROM trainings WHERE finished = 1")
    if [ -n "$stored" ] && [ "$stored" -ge $((total * (next + 1) / (${#faults[@]} + 2))) ]; then
      case "${faults[$next]}" in
        freeze) server freeze; sleep 3; server thaw ;;
        kill) server kill; sleep 2; server resume ;;
      esac
      echo "$(((now - start_ms) / 1000))s: server ${faults[$next]} at $stored of $total trainings"
      next=$((next + 1))
    fi
  fi
  sleep 0.2
done
[ $next -eq ${#faults[@]} ] || { echo "the run ended before every fault (${next} of ${#faults[@]}, $stored stored)"; exit 1; }

failed=0
for i in "${!pids[@]}"; do
  r=$(printf "%0${#rooms}d" $((i + 1)))
  wait "${pids[$i]}"
  rc=$?
  if [ $rc -ne 0 ]; then echo "room $r: exit code $rc"; cat "$work/room$r/out"; failed=1; fi
done
pids=()
[ $failed = 0 ] || exit 1

# Every training and answer the rooms handed over, on the server once.
answers=$(cat "$work"/room*/results.jsonl | python3 -c 'import json, sys
print(sum(len(json.loads(line).get("answers", [])) for line in sys.stdin))')
got=$(count "SELECT count(*) || ' ' || count(DISTINCT idempotency_key) || ' ' || sum(finished) FROM trainings")
[ "$got" = "$total $total $total" ] || { echo "trainings, distinct keys, finished: $got (expected $total each)"; exit 1; }
got=$(count "SELECT count(*) || ' ' || count(DISTINCT (training_id, answer_number)) FROM answers")
[ "$got" = "$answers $answers" ] || { echo "answers, distinct: $got (expected $answers)"; exit 1; }
[ "$answers" -gt 0 ] || { echo "no answers were handed over"; exit 1; }
if [ $uts = 1 ]; then
  got=$(count "SELECT count(DISTINCT workstation) FROM trainings")
  [ "$got" = "$rooms" ] || { echo "workstations: $got, expected $rooms"; exit 1; }
fi
# Nothing waits: a journal with nothing pending is retired (removed, or renamed once something in
# it went late).
waiting=$(find "$work" -name '*.fallback.jsonl' | wc -l)
[ "$waiting" = 0 ] || { echo "$waiting journals still hold records"; exit 1; }

# Late: a training whose hand-over the server did not take (its room said it waits); from the
# journal: every record the worker sent from a journal rather than as it was handed over.
late=$(cat "$work"/room*/out | grep -c "did not take the training")
journal=$(find "$work" -name '*.imported-*.jsonl' -exec cat {} + 2>/dev/null | python3 -c 'import json, sys
late = set()
for line in sys.stdin:
    try:
        j = json.loads(line)
    except ValueError:
        continue
    if isinstance(j, dict) and j.get("kind") == "sent" and j.get("late"):
        late.add(j.get("key"))
print(len(late))')
longest=0
for r in "${!done_ms[@]}"; do
  [ -n "${end_ms[$r]:-}" ] || continue
  w=$((end_ms[$r] - done_ms[$r]))
  [ $w -gt $longest ] && longest=$w
done
echo "rooms=$rooms trainings=$total answers=$answers trainings_late=$late records_from_journals=$journal" \
  "longest_wait_ms=$longest" \
  "run_s=$((($(now_ms) - start_ms) / 1000))"
echo "ok"
