#!/usr/bin/env bash
# Runs every speed and memory benchmark of the module against a build folder and prints one line
# per figure, so runs can be compared:
#   idle_wait_cpu_percent value=X     the host waiting in a task, 20 s, percent of one core
#   new_task_6_1920x1080 ratio=X      a new task's processor time / decoding its pictures
#   new_task_2_1024x768 ratio=X
#   new_task_6_1920x1080_known ratio=X  the same with the pictures the archive remembers from the
#   new_task_2_1024x768_known ratio=X   tasks before (the two lines above decode every picture anew)
#   new_task_6_1920x1080_best ratio=X   a new task's processor time, every picture decoded anew / the
#   new_task_2_1024x768_best ratio=X    fastest decode plus scaling of its pictures at any DCT scale
#                                     that covers its tile
#   full_frame_1920x1080 ratio=X      the whole window painted anew / a memcpy of the frame (what
#   full_frame_1024x768 ratio=X       every frame cost before only the changed parts were painted)
#   startup_10k_sets_ms value=X       InitializeScriptForms on 10,000 sets over 8,089 entries
#   headless_30min_ms value=X         a 30-minute training on the headless backend, wall time
#   headless_peak_rss_mb value=X      peak memory of a headless training with a 100 MB archive
#   tvxpack_build_cpu ratio=X         tvxpack build's processor time over 100 photos and 100
#                                     recordings / the reference tools' per item (djpeg, cjpeg, sox)
#   tvxpack_build_cores value=X       its processor time / its wall time: the cores it kept busy
#   tvxpack_build_rss_<folder>_mb value=X  its peak memory over folders made to exhaust it, and
#   tvxpack_build_hostile_peak_rss_mb value=X  the largest of them (see tvxpack_build_bench.cpp)
#   headless_into_5000 ratio=X        20 headless trainings stored for a patient with 5,000 / with 20
#   export_csv_5000 ratio=X           export --format csv of 5,000 trainings / sqlite3 -csv of the rows
#   history_start_5000 ratio=X        the window host's start to its first painted window, 5,000
#                                     trainings / 20
#   host_start ratio=X                the window host's start to its first painted window / the
#                                     toolkit's sample form's, processor time (bench/host_start.sh)
#   pg_store_1 ratio=X                one INSERT per transaction through psql, trainings a second /
#                                     the server store's, one writer (bench/store.sh)
#   answer_commit_sqlite_ms value=X   an answer from the module's hand-over to its commit: the
#   answer_commit_sqlite_worker_ms    window's recorder committing it itself, and through the store
#   answer_commit_pg_ms value=X       worker to the embedded store and to the clinic's server
#   answer_window_*_ms value=X        the window's thread meanwhile (journal and hand-over), the
#                                     server also frozen (bench/store.sh, store_answer_bench.cpp)
# Usage: bench/run.sh BUILD_DIR  (a release build: cmake --preset release)
# The benchmarks' own tables go to BENCH_LOG (a folder; default: a temporary one, removed). The
# large archives are packed with the build's tvxpack. Without a display an X server is started.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: bench/run.sh BUILD_DIR}"
build=$(cd "$build" && pwd)

cmake --build "$build" --target tvxpack tevuno-host tvx_Tolvamir sample_archive module_task_bench \
  module_startup_bench module_training_bench tvxpack_build_bench >/dev/null

work=$(mktemp -d)
logs="${BENCH_LOG:-$work/logs}"
mkdir -p "$logs"
cleanup() {
  rm -rf "$work"
  if [ -n "${_xvfb_pid:-}" ]; then kill "$_xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  . scripts/xvfb.sh
  start_private_x 1920x1080
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export APPDATA="$work/appdata"
mkdir -p "$APPDATA/Quendel/Tevuno"

# Runs a program from a folder of its own beside the archive it needs (the module reads the archive
# beside the running program) and prints the figure lines of its output.
run_beside() {
  local name="$1" archive="$2" program="$3"
  shift 3
  local dir="$work/$name"
  mkdir -p "$dir"
  cp "$build/bench/$program" "$dir/"
  ln -sf "$archive" "$dir/tvx_Tolvamir.dat"
  if ! "$dir/$program" "$@" >"$logs/$name.out" 2>"$logs/$name.err"; then
    echo "$name failed:" >&2
    cat "$logs/$name.out" "$logs/$name.err" >&2
    return 1
  fi
  grep -E '^[a-z0-9_]+ (value|ratio)=' "$logs/$name.out"
}

bench/idle_cpu.sh "$build" 20 task 2>"$logs/idle.err" | grep -E '^idle_wait_cpu_percent '

sample="$build/tvx_Tolvamir.dat"
run_beside task6 "$sample" module_task_bench 6 1920x1080
run_beside task2 "$sample" module_task_bench 2 1024x768

python3 bench/make_archives.py sets "$work/sets"
"$build/tools/tvxpack" create "$work/sets.dat" "$work/sets" >/dev/null
rm -rf "$work/sets"
run_beside startup "$work/sets.dat" module_startup_bench --benchmark_min_time=1

run_beside training "$sample" module_training_bench

python3 bench/make_archives.py big "$work/big"
"$build/tools/tvxpack" create "$work/big.dat" "$work/big" >/dev/null
rm -rf "$work/big"
run_beside rss "$work/big.dat" module_training_bench rss

# tvxpack build: against the reference tools' floor, and its memory over hostile folders.
if ! "$build/bench/tvxpack_build_bench" >"$logs/tvxpack_build.out" 2>"$logs/tvxpack_build.err"; then
  echo "tvxpack_build_bench failed:" >&2
  cat "$logs/tvxpack_build.out" "$logs/tvxpack_build.err" >&2
  exit 1
fi
grep -E '^[a-z0-9_]+ (value|ratio)=' "$logs/tvxpack_build.out"

# The host's cold start against the sample form's.
if ! bench/host_start.sh "$build" "$work" "$logs" 2>"$logs/host_start.err"; then
  echo "bench/host_start.sh failed:" >&2
  cat "$logs/host_start.err" >&2
  exit 1
fi
cat "$logs/host_start.txt" >&2

# The results store: a long history costs nothing per training, at start or in an export; the
# clinic's server takes a training in one round trip.
if ! bench/store.sh "$build" "$work" "$logs" 2>"$logs/store.err"; then
  echo "bench/store.sh failed:" >&2
  cat "$logs/store.err" >&2
  exit 1
fi
