#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [debug|release|asan]
# Without a display it starts its own X server (Xvfb) for the tests that use a real window.
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-debug}"
bash scripts/setup.sh

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
fi
# Machines without a sound card still run; SDL falls back to a silent device.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

ctest --preset "$preset" -j "$(nproc)" --timeout 600
