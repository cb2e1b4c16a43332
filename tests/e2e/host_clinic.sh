#!/usr/bin/env bash
# End to end: three window hosts (three rooms, each with a host name of its own when the system
# allows it) share one PostgreSQL server and train the same new patient at once. Every training
# is stored once. Then the server stops in the middle of the trainings: the records go to each
# room's fallback file. While it is still down the rooms start again: each shows its window with
# the patient it knew (a screenshot goes to the build folder) and keeps that training too. Once
# the server is back, what waited reaches it, each record once.
# The server is the test's own (scripts/pg_test_server.sh: a Unix socket in a temporary folder).
# Usage: host_clinic.sh SOURCE_DIR BUILD_DIR   (skips with 77 without a display or a server)
set -uo pipefail
src="$1"
build="$2"
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }

work=$(mktemp -d)
hosts=()
cleanup() {
  for h in "${hosts[@]}"; do kill -9 "$h" 2>/dev/null; done
  bash "$src/scripts/pg_test_server.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

bash "$src/scripts/pg_test_server.sh" start "$work/pg" >/dev/null
if [ ! -f "$work/pg/socket_dir" ]; then echo "no PostgreSQL test server: $(cat "$work/pg/unavailable")"; exit 77; fi
sock=$(cat "$work/pg/socket_dir")
psql -qX "host=$sock user=postgres dbname=postgres" -c "CREATE DATABASE clinic" || exit 1
address="postgresql:///clinic?host=$sock&user=postgres"
count() { psql -qXAt "host=$sock user=postgres dbname=clinic" -c "$1"; }

# A room of its own: its own host name where a UTS namespace can be made (as root), so the
# trainings carry three workstations as in a clinic.
if unshare --uts true 2>/dev/null; then uts=1; else uts=0; fi

# What a room that does not start is doing: its threads' waits and the server's sessions.
why_stuck() {
  local pid=$1
  for t in /proc/"$pid"/task/* /proc/"$(pgrep -P "$pid" | head -1)"/task/*; do
    [ -r "$t/comm" ] && echo "  thread $(cat "$t/comm"): $(cat "$t/wchan" 2>/dev/null) $(cut -d' ' -f3 "$t/stat" 2>/dev/null)"
  done
  timeout 5 psql -qXAt "host=$sock user=postgres dbname=postgres" \
    -c "SELECT pid, state, wait_event_type, wait_event, left(query, 80) FROM pg_stat_activity WHERE datname = 'clinic'"
}

# Starts the three rooms' hosts for one training each, waits until all three trainings run.
start_rooms() {
  hosts=()
  for room in 1 2 3; do
    export APPDATA="$work/room$room/appdata" XDG_DATA_HOME="$work/room$room/data" XDG_STATE_HOME="$work/room$room/state"
    mkdir -p "$APPDATA"
    rm -rf "$APPDATA/Quendel"
    set -m
    if [ $uts = 1 ]; then
      SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" unshare --uts sh -c "hostname gabinet-$room && exec \"\$0\" \"\$@\"" \
        "$build/tevuno-host" --window 800x600 --patient "Jan Kos" --start --store "$address" >"$work/room$room/out" 2>&1 &
    else
      SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$build/tevuno-host" --window 800x600 --patient "Jan Kos" --start \
        --store "$address" >"$work/room$room/out" 2>&1 &
    fi
    hosts+=($!)
    set +m
  done
  for room in 1 2 3; do
    log="$work/room$room/appdata/Quendel/Tevuno/Log/tvx_Tolvamir"
    deadline=$((SECONDS + 60))
    # The training runs once the module has logged its settings (CP1250 bytes, matched loosely).
    until LC_ALL=C grep -qaE 'W.a.ciwo' "$log"/*.log 2>/dev/null; do
      kill -0 "${hosts[$((room - 1))]}" 2>/dev/null || { echo "room $room: host ended early"; cat "$work/room$room/out"; exit 1; }
      if [ $SECONDS -ge $deadline ]; then
        echo "room $room: the training did not start"
        cat "$work/room$room/out"
        why_stuck "${hosts[$((room - 1))]}"
        exit 1
      fi
      sleep 0.3
    done
  done
  sleep 1
}

# Ends the three trainings at once the normal way (SIGTERM) and waits for the hosts.
stop_rooms() {
  for h in "${hosts[@]}"; do kill -TERM "$h"; done
  for room in 1 2 3; do
    wait "${hosts[$((room - 1))]}"; rc=$?
    [ $rc -eq 143 ] || { echo "room $room: exit code $rc, expected 143"; cat "$work/room$room/out"; exit 1; }
  done
  hosts=()
}

for round in 1 2; do
  start_rooms
  stop_rooms
  got=$(count "SELECT count(*) || ' ' || count(DISTINCT idempotency_key) FROM trainings")
  [ "$got" = "$((round * 3)) $((round * 3))" ] || { echo "round $round: trainings, distinct keys: $got"; exit 1; }
done
[ "$(count "SELECT count(*) FROM patients")" = 1 ] || { echo "the three rooms made more than one Jan Kos"; exit 1; }
if [ $uts = 1 ]; then
  [ "$(count "SELECT count(DISTINCT workstation) FROM trainings")" = 3 ] || { echo "not three workstations"; exit 1; }
fi
echo "three rooms at once: 6 trainings, each once"

# The server stops while the trainings run: each room keeps its record in its fallback file.
start_rooms
bash "$src/scripts/pg_test_server.sh" pause "$work/pg" >/dev/null
stop_rooms
for room in 1 2 3; do
  grep -q "stored=fallback" "$work/room$room/out" || { echo "room $room: the record did not go to the fallback"; cat "$work/room$room/out"; exit 1; }
  [ "$(cat "$work/room$room"/data/tevuno/*.fallback.jsonl | wc -l)" -eq 1 ] || { echo "room $room: no waiting line"; exit 1; }
done

# Still down: the rooms start all the same, from the patient each saw last, and keep the training.
start_rooms
stop_rooms
# And its window, before a training covers it: the patients it knew, and that the server is away.
export APPDATA="$work/room1/appdata" XDG_DATA_HOME="$work/room1/data" XDG_STATE_HOME="$work/room1/state"
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$build/tevuno-host" --window 1024x658 --store "$address" \
  >"$work/room1/out-window" 2>&1 &
hosts=($!)
if command -v xdotool >/dev/null && timeout 60 xdotool search --sync --onlyvisible --pid "${hosts[0]}" >/dev/null; then
  sleep 1
  import -window root "$build/tests/e2e/host_clinic_offline.png" 2>/dev/null &&
    echo "a room started without its server: $build/tests/e2e/host_clinic_offline.png"
fi
kill -TERM "${hosts[0]}"
wait "${hosts[0]}"
rc=$?
hosts=()
[ $rc -eq 143 ] || { echo "room 1 without a training: exit code $rc"; cat "$work/room1/out-window"; exit 1; }
# It names where the trainings wait (in the user's language, so only the file is looked for).
grep -q "fallback.jsonl" "$work/room1/out-window" || { echo "room 1 did not say where trainings wait"; cat "$work/room1/out-window"; exit 1; }
for room in 1 2 3; do
  grep -q "stored=fallback" "$work/room$room/out" || { echo "room $room: the offline training was not kept"; cat "$work/room$room/out"; exit 1; }
  # store check names what waits even while the store cannot be opened (read in English).
  check=$(APPDATA="$work/room$room/appdata" XDG_DATA_HOME="$work/room$room/data" XDG_STATE_HOME="$work/room$room/state" \
    LC_ALL=C.UTF-8 "$build/tevuno-host" store check --store "$address" 2>&1)
  echo "$check" | grep -q "^2 trainings .*wait in this workstation's fallback file" ||
    { echo "room $room: store check while the server is down:"; echo "$check"; exit 1; }
done
bash "$src/scripts/pg_test_server.sh" resume "$work/pg" >/dev/null

# Back: the next start sends what waited, and its own training is stored too.
start_rooms
stop_rooms
got=$(count "SELECT count(*) || ' ' || count(DISTINCT idempotency_key) FROM trainings")
[ "$got" = "15 15" ] || { echo "after the server came back: trainings, distinct keys: $got"; exit 1; }
[ "$(count "SELECT count(*) FROM trainings WHERE imported_from <> ''")" = 6 ] || { echo "not six sent from the fallback"; exit 1; }
for room in 1 2 3; do
  if ls "$work/room$room"/data/tevuno/*.fallback.jsonl >/dev/null 2>&1; then echo "room $room: records still wait"; exit 1; fi
done
echo "server stopped, rooms started without it, server back: 15 trainings, each once"
echo "ok"
