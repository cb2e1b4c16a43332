#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [debug|release|asan]
# The tests that use a real window run in an X server of their own (Xvfb), so they never take over
# the pointer and keyboard of a desktop; TVX_TEST_DISPLAY=1 runs them on $DISPLAY instead.
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-debug}"
bash scripts/setup.sh

# CI builds with warnings as errors, so a new warning fails the run instead of scrolling past.
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake --preset "$preset" -DTVX_WERROR="$werror" >/dev/null
cmake --build --preset "$preset"

if [ "${TVX_TEST_DISPLAY:-}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  . scripts/xvfb.sh
  start_private_x
fi
# Machines without a sound card still run; SDL falls back to a silent device.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# The tests expect the programs' English, whatever language the machine speaks; the Polish messages
# are tested by switching to Polish where a test means to.
export LC_ALL=C.UTF-8
ctest --preset "$preset" -j "$(nproc)" --timeout 600
