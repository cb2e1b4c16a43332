#!/usr/bin/env bash
# Sets up, builds and starts the program. Usage: scripts/run.sh [arguments for the program]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release

bin=build/release
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: painting the sample form without a screen instead."
  exec "$bin/host/tk-sample" --png "$bin/sample-form.png"
fi
exec "$bin/host/tk-sample" "$@"
