#!/usr/bin/env bash
# Sets up, builds and starts the host program with the exercise module and the sample material.
# Usage: scripts/run.sh [tevuno-host options, e.g. --window 1280x800]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release

bin=build/release
if [ -z "${DISPLAY:-}" ]; then
  echo "There is no display (DISPLAY is not set): the therapist's window needs a screen."
  echo "Running one training without a screen instead, with a simulated patient (tevuno-host --headless):"
  exec "$bin/tevuno-host" --headless --simulate accuracy=0.85,second=0.9 --seed 1 --runs 1
fi
exec "$bin/tevuno-host" "$@"
