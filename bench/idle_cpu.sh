#!/usr/bin/env bash
# Shows an idle window for a while and prints the processor time the process used meanwhile: the
# waiting loop must sleep between events, so the figure stays near zero.
# Usage: bench/idle_cpu.sh [build folder (default build/release)] [seconds (default 10)]
# Without a display it starts its own X server (Xvfb). SDL_AUDIODRIVER picks the audio driver as
# usual (an open audio device keeps a thread of its own running).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/release}"
seconds="${2:-10}"
if [ ! -d "$build" ]; then
  echo "no build folder $build (configure it first, e.g. cmake --preset release)" >&2
  exit 1
fi
if ! log=$(cmake --build "$build" --target idle_cpu 2>&1); then
  echo "$log" >&2
  exit 1
fi
program="$build/tests/sdl/idle_cpu"

if [ -z "${DISPLAY:-}" ]; then
  . scripts/xvfb.sh
  start_private_x
fi

"$program" "$seconds"
