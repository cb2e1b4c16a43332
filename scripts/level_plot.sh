#!/usr/bin/env bash
# Makes docs/level-plot.png: twenty simulated trainings of one kind of patient over the sample
# material with a reaction-time limit of 20 seconds, the level of each over time, painted by the
# headless host. Prints the summary too.
# Usage: scripts/level_plot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/level-plot.png}"

cmake --preset release >/dev/null
cmake --build --preset release --target tevuno-host tvx_Tolvamir >/dev/null
# The module's log of these runs goes to a folder of their own.
appdata=$(mktemp -d)
mkdir -p "$appdata/Quendel/Tevuno"
trap 'rm -rf "$appdata"' EXIT
APPDATA="$appdata" build/release/tevuno-host --headless \
  --simulate accuracy=0.8,second=0.9,reaction=2.5s,jitter=0.8s,replays=0.1,late=0.05 \
  --settings "CkCzasReakcji=1;ECzasReakcji=20" --runs 20 --seed 1 --plot "$out"
echo "wrote $out"
