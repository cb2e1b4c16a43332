#!/usr/bin/env bash
# Processor time while nothing happens: the waiting loop must sleep between events, so the figures
# stay near zero.
# Usage: bench/idle_cpu.sh [build folder (default build/release)] [seconds (default 10)] [task]
#   Without "task": an idle toolkit window for that many seconds.
#   With "task": the host program at 1920x1080 with a training on the sample archive, measured
#   while the first task waits for its answer; prints "idle_wait_cpu_percent value=X" (percent of
#   one core, every thread of the process counted), and on stderr each thread's share.
# Without a display it starts its own X server (Xvfb). SDL_AUDIODRIVER picks the audio driver as
# usual (an open audio device keeps a thread of its own running, and the SDL backend keeps it open
# only while sounds play; bench/run.sh uses "dummy").
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/release}"
seconds="${2:-10}"
mode="${3:-window}"
if [ ! -d "$build" ]; then
  echo "no build folder $build (configure it first, e.g. cmake --preset release)" >&2
  exit 1
fi
targets=idle_cpu
[ "$mode" = task ] && targets="tevuno-host tvx_Tolvamir sample_archive"
if ! log=$(cmake --build "$build" --target $targets 2>&1); then
  echo "$log" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
  . scripts/xvfb.sh
  start_private_x 1920x1080
fi

if [ "$mode" != task ]; then
  "$build/tests/sdl/idle_cpu" "$seconds"
  exit 0
fi

# Processor time of every thread of a process, in nanoseconds.
process_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null || continue
    total=$((total + ns))
  done
  echo "$total"
}

# "TID NAME NS" for every thread of a process, its processor time so far in nanoseconds.
thread_ns() {
  local t ns name
  for t in /proc/"$1"/task/*; do
    read -r ns _ <"$t/schedstat" 2>/dev/null || continue
    read -r name <"$t/comm" 2>/dev/null || name=?
    echo "${t##*/} ${name// /_} $ns"
  done
}

work=$(mktemp -d)
host=
cleanup() {
  if [ -n "$host" ]; then
    kill "$host" 2>/dev/null || true
    wait "$host" 2>/dev/null || true
  fi
  rm -rf "$work"
  if [ -n "${_xvfb_pid:-}" ]; then kill "$_xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
export APPDATA="$work"
mkdir -p "$APPDATA/Quendel/Tevuno"
"$build/tevuno-host" --window 1920x1080 --patient Pomiar --store "sqlite:$work/results.db" --start \
  >"$work/host.out" 2>&1 &
host=$!
# The training has started once its settings line is in the log (CP1250 bytes, matched loosely);
# the spoken instruction and the first task follow within a few seconds.
log="$APPDATA/Quendel/Tevuno/Log/tvx_Tolvamir"
for _ in $(seq 1 120); do
  LC_ALL=C grep -qaE 'W.a.ciwo' "$log"/*.log 2>/dev/null && break
  kill -0 "$host" 2>/dev/null || { echo "the host ended early" >&2; cat "$work/host.out" >&2; exit 1; }
  sleep 0.5
done
sleep 8
before=$(process_ns "$host")
thread_ns "$host" >"$work/threads.before"
sleep "$seconds"
after=$(process_ns "$host")
thread_ns "$host" >"$work/threads.after"
kill -0 "$host" 2>/dev/null || { echo "the host ended during the measurement" >&2; exit 1; }
# Each thread's share on stderr, so a figure that grows shows which thread it comes from.
awk -v s="$seconds" 'NR == FNR { was[$1] = $3; next }
  { printf "thread %s %s: %.3f %% of one core\n", $1, $2, ($3 - was[$1]) / 1e9 / s * 100 }' \
  "$work/threads.before" "$work/threads.after" >&2
awk -v ns=$((after - before)) -v s="$seconds" \
  'BEGIN { printf "idle_wait_cpu_percent value=%.3f\n", ns / 1e9 / s * 100 }'
