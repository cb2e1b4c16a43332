#!/usr/bin/env bash
# Only the backends read a clock: everything else asks the toolkit, so one virtual clock drives a
# whole test. Lists every other clock read in the sources and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='system_clock::now|steady_clock::now|high_resolution_clock::now|\btime\((nullptr|NULL|0)\)|gettimeofday|clock_gettime|SDL_GetTicks|\bclock\(\)'
found=$(grep -rnE "$pattern" --include='*.cpp' --include='*.h' src toolkit host tools \
  | grep -vE '^toolkit/SdlBackend\.(cpp|h):' || true)
if [ -n "$found" ]; then
  echo "Clock reads outside the backends:"
  echo "$found"
  exit 1
fi
echo "no clock reads outside the backends"
