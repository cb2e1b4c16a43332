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
  echo "There is no display (DISPLAY is not set): the program needs a screen."
  echo "Painting the toolkit's sample form without a screen instead."
  exec "$bin/host/tk-sample" --png "$bin/sample-form.png"
fi
exec "$bin/tevuno-host" "$@"
