#!/usr/bin/env bash
# The results store's figures where a therapist waits, against their floors; bench/run.sh prints
# them among its own:
#   headless_into_5000 ratio=X   20 headless trainings stored for a patient with 5,000 trainings /
#                                for one with 20 (1 when a training costs the same however long the
#                                history)
#   export_csv_5000 ratio=X      tevuno-host export --format csv of 5,000 trainings / sqlite3 -csv
#                                reading the same rows
#   history_start_5000 ratio=X   the window host's start to its first painted window, the patient
#                                with 5,000 trainings / with 20
#   pg_store_1 ratio=X           trainings a second that one INSERT per transaction through psql
#                                stores / that the server store stores, one writer, a private
#                                server (store_server_bench.cpp)
#   answer_commit_*_ms value=X   an answer from the module's hand-over to its commit, and
#   answer_window_*_ms value=X   the time the window's thread spends on it, embedded and on the
#                                server, the server also frozen (store_answer_bench.cpp)
#   pg_training_writers_N_p50_ms / _p99_ms value=X   a training kept (journal synced, stored, marked)
#                                with N = 1, 10, 50 workstations storing at once (store_writers_bench)
#   window_frame_online_ms / window_frame_frozen_ms value=X   the window's longest frame while a
#                                therapist clicks through patients and pages, the server answering /
#                                frozen (bench/window_frozen.sh)
# Each figure is the best of alternating rounds of both sides.
# Usage: bench/store.sh BUILD_DIR WORK_FOLDER LOG_FOLDER  (a release build; history_start needs
# DISPLAY: bench/run.sh starts an X server)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: bench/store.sh BUILD_DIR WORK_FOLDER LOG_FOLDER}"
work="${2:?}"
logs="${3:?}"
host="$build/tevuno-host"
cmake --build "$build" --target tevuno-host tvx_Tolvamir sample_archive store_server_bench store_answer_bench store_writers_bench \
  exit_at_first_frame >/dev/null

dir="$work/store"
mkdir -p "$dir"
export HOME="$dir/home" XDG_DATA_HOME="$dir/home/data" XDG_CONFIG_HOME="$dir/home/config"
export XDG_STATE_HOME="$dir/home/state" APPDATA="$dir/appdata"
mkdir -p "$HOME" "$APPDATA/Quendel/Tevuno"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
rounds=5
patient="Anna Nowak"
# A training the therapist ends at once: what is measured is the storing around it.
printf 'wait 2s\nesc\nesc\n' >"$dir/short.script"

now_ns() { date +%s%N; }

# A store whose patient has COUNT trainings, made by the headless host and grown by copying them.
make_store() {
  local file="$1" count="$2"
  rm -f "$file" "$file"-*
  "$host" --headless --patient "$patient" --store "$file" --trainings 20 --script "$dir/short.script" \
    >"$logs/store_make.out" 2>"$logs/store_make.err"
  python3 bench/make_history.py "$file" "$count"
}

# Seconds of the best of `rounds` runs of a command, run in alternation with another: best_of_pair
# OUT_A OUT_B -- A... -- B... ; each side's setup is the function setup_a / setup_b (may be :).
best_a=0
best_b=0
best_of_pair() {
  local a="$1" b="$2"
  best_a=""
  best_b=""
  for _ in $(seq "$rounds"); do
    local t
    $setup_a
    t=$(now_ns)
    eval "$a" >/dev/null 2>>"$logs/store_runs.err"
    t=$(($(now_ns) - t))
    if [ -z "$best_a" ] || [ "$t" -lt "$best_a" ]; then best_a=$t; fi
    $setup_b
    t=$(now_ns)
    eval "$b" >/dev/null 2>>"$logs/store_runs.err"
    t=$(($(now_ns) - t))
    if [ -z "$best_b" ] || [ "$t" -lt "$best_b" ]; then best_b=$t; fi
  done
}

ratio() { python3 -c "import sys; print('%.2f' % (int(sys.argv[1]) / int(sys.argv[2])))" "$1" "$2"; }
ms() { python3 -c "import sys; print('%.1f' % (int(sys.argv[1]) / 1e6))" "$1"; }

make_store "$dir/h5000.db" 5000
make_store "$dir/h20.db" 20

# 20 trainings into each, each round from a fresh copy of the store.
setup_a="cp $dir/h5000.db $dir/run5000.db"
setup_b="cp $dir/h20.db $dir/run20.db"
into() { printf '%q --headless --patient %q --store %q --trainings 20 --script %q' "$host" "$patient" "$1" \
  "$dir/short.script"; }
best_of_pair "$(into "$dir/run5000.db")" "$(into "$dir/run20.db")"
echo "headless_into_5000 ratio=$(ratio "$best_a" "$best_b")"
echo "# 20 trainings into 5,000: $(ms "$best_a") ms, into 20: $(ms "$best_b") ms" >>"$logs/store.txt"

setup_a=:
setup_b=:
best_of_pair "$(printf '%q export --patient %q --format csv --store %q -o /dev/null' "$host" "$patient" "$dir/h5000.db")" \
  "$(printf 'sqlite3 -csv -header %q %q' "$dir/h5000.db" \
    "SELECT * FROM trainings WHERE patient_id = 1 ORDER BY started_unix_ms, id")"
echo "export_csv_5000 ratio=$(ratio "$best_a" "$best_b")"
echo "# export of 5,000 trainings: $(ms "$best_a") ms, sqlite3 -csv: $(ms "$best_b") ms" >>"$logs/store.txt"

if [ -n "${DISPLAY:-}" ]; then
  first_frame="$build/bench/libexit_at_first_frame.so"
  start() { printf 'LD_PRELOAD=%q %q --window 1280x800 --patient %q --store %q' "$first_frame" "$host" "$patient" "$1"; }
  best_of_pair "$(start "$dir/h5000.db")" "$(start "$dir/h20.db")"
  echo "history_start_5000 ratio=$(ratio "$best_a" "$best_b")"
  echo "# start to the first painted window, 5,000 trainings: $(ms "$best_a") ms, 20: $(ms "$best_b") ms" \
    >>"$logs/store.txt"
fi

pgstate="$dir/pg"
bash scripts/pg_test_server.sh start "$pgstate" >/dev/null
if [ -f "$pgstate/socket_dir" ]; then
  # Owned by the server's user when run as root: the bench's own files go where it may read them.
  "$build/bench/store_server_bench" "$(cat "$pgstate/socket_dir")" 2000 >"$logs/store_server.out" \
    2>"$logs/store_server.err" || cat "$logs/store_server.err" >&2
  grep -E '^pg_store_1 ratio=' "$logs/store_server.out" || true
  grep '^#' "$logs/store_server.out" >>"$logs/store.txt" || true
  "$build/bench/store_answer_bench" "$dir/answers" "$(cat "$pgstate/socket_dir")" "$pgstate" 200 \
    >"$logs/store_answer.out" 2>"$logs/store_answer.err" || cat "$logs/store_answer.err" >&2
else
  echo "# pg_store_1: $(cat "$pgstate/unavailable" 2>/dev/null)" >>"$logs/store.txt"
  "$build/bench/store_answer_bench" "$dir/answers" 200 >"$logs/store_answer.out" 2>"$logs/store_answer.err" ||
    cat "$logs/store_answer.err" >&2
fi
grep -E '^answer_[a-z_]+ value=' "$logs/store_answer.out" || true
grep '^#' "$logs/store_answer.out" >>"$logs/store.txt" || true
bash scripts/pg_test_server.sh stop "$pgstate" >/dev/null

# A training's time to be kept on the server with 1, 10 and 50 workstations storing at once
# (store_writers_bench.cpp starts a server of its own).
"$build/bench/store_writers_bench" --benchmark_out="$logs/store_writers.json" --benchmark_out_format=json \
  >"$logs/store_writers.out" 2>"$logs/store_writers.err" || cat "$logs/store_writers.err" >&2
python3 - "$logs/store_writers.json" "$logs/store.txt" <<'PY' || true
import json, sys
runs = json.load(open(sys.argv[1])).get("benchmarks", [])
with open(sys.argv[2], "a") as notes:
    for run in runs:
        writers = run["name"].split("/")[1]
        if "p50_ms" not in run:
            notes.write("# pg_training_writers_%s: %s\n" % (writers, run.get("error_message", "no figure")))
            continue
        for p in ("p50", "p99"):
            print("pg_training_writers_%s_%s_ms value=%.1f" % (writers, p, run[p + "_ms"]))
        notes.write("# %s writers: %d trainings, p50 %.1f ms, p99 %.1f ms\n"
                    % (writers, run["trainings"], run["p50_ms"], run["p99_ms"]))
PY
[ -n "${DISPLAY:-}" ] && bench/window_frozen.sh "$build" "$work" "$logs"
cat "$logs/store.txt" >&2
