#!/usr/bin/env bash
# Shows that a change of the exercise module keeps its output byte for byte: builds the tree of a
# landed commit (default: the base below) beside this working tree, runs the same seeded headless
# trainings on both, and compares what the module produces: its day log, its results records (their
# fields in the --results JSON lines, the settings text among them), the window painted at a few
# virtual times (--snapshot), and the trace of states, texts and answers (an answer line's figure
# in milliseconds, which newer trees add, is left out of the comparison).
#
#   scripts/compare_module_output.sh [--base COMMIT] [--build DIR] [--keep]
#
# --base: the landed commit to compare with; its build is kept under
#   ${TMPDIR:-/tmp}/tvx-compare-$UID/COMMIT and reused. --build: this tree's build folder (default
# build/debug; it is brought up to date first). --keep: the outputs stay in the work folder it
# names. Exit 0 when every case matches, 1 when one differs, 2 on a usage or build error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

base=26f90cb
build=build/debug
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "compare_module_output: unknown option $1" >&2; exit 2 ;;
  esac
done

jobs=${TVX_COMPARE_JOBS:-8}
targets=(tevuno-host tvx_Tolvamir sample_archive)

# ---- The two builds -----------------------------------------------------------------------------

commit=$(git rev-parse --verify "$base^{commit}") || { echo "compare_module_output: no commit $base" >&2; exit 2; }
cache=${TMPDIR:-/tmp}/tvx-compare-$(id -u)/$commit
if [ ! -x "$cache/build/tevuno-host" ] || [ ! -f "$cache/build/tvx_Tolvamir.so" ]; then
  echo "building the base $commit in $cache"
  mkdir -p "$(dirname "$cache")"
  if [ ! -d "$cache/src" ]; then
    git worktree add --detach "$cache/src" "$commit" >/dev/null
  fi
  cmake -S "$cache/src" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_BUILD_TESTS=OFF \
    -DTVX_BUILD_BENCH=OFF >"$cache/configure.log" 2>&1 || { cat "$cache/configure.log" >&2; exit 2; }
  cmake --build "$cache/build" -j"$jobs" --target "${targets[@]}" >"$cache/build.log" 2>&1 \
    || { tail -40 "$cache/build.log" >&2; exit 2; }
fi

echo "building this tree in $build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null 2>"$root/$build/compare-build.err" \
  || { cat "$root/$build/compare-build.err" >&2; exit 2; }

# ---- The trainings ------------------------------------------------------------------------------

# One case a line: its name, then the options (no option holds a space). SCRIPT stands for the
# keyboard script below. Together they pass through both kinds of material, both error-information
# modes, time-outs, replays asked for and automatic, pauses, the three tempos, disappearing and
# replenishing pictures, single answers, the training time running out, two trainings in a row, a
# stop with Esc, and three screen sizes.
cases=(
  "pairs --simulate accuracy=0.8,second=0.9 --seed 7 --snapshot 3s:start.png --snapshot 7s:task.png --snapshot 9.5s:feedback.png --snapshot 2m:later.png"
  "pairs-late --simulate accuracy=0.6,second=0.7,late=0.25,replays=0.3 --seed 12 --settings TolvamirCkCzasReakcji=1;TolvamirECzasReakcji=15;TolvamirRBAnaliza=1 --screen 1280x800 --snapshot 40s:a.png --snapshot 95s:b.png"
  "collections-vanish --simulate accuracy=0.7,second=0.8,late=0.1,replays=0.2 --seed 3 --settings TolvamirCkZestawy=1;TolvamirRBKolekcje=1;TolvamirRBAnaliza=1;TolvamirCkCzasReakcji=1;TolvamirECzasReakcji=20;TolvamirCkInformacjaZmianyPoziomu=1 --screen 1280x800 --snapshot 8s:four.png --snapshot 70s:later.png"
  "collections-refill --simulate accuracy=0.85,second=0.9,replays=0.1 --seed 11 --settings TolvamirCkZestawy=1;TolvamirRBKolekcje=1;TolvamirRBUzupelnianie=1;TolvamirCkInformacjaSluchowa=1;TolvamirCBSzybkosc=szybkie;TolvamirCBInfoPanel=wszystko --screen 800x600 --snapshot 6s:a.png --snapshot 33s:b.png"
  "collections-single --simulate accuracy=0.75,second=0.9,late=0.05 --seed 5 --settings TolvamirCkZestawy=1;TolvamirRBKolekcje=1;TolvamirEPoziomMaterial=2;TolvamirCkPojedyncza=1;TolvamirCBSzybkosc=wolne;TolvamirCkInformacjaSluchowa=1"
  "time-over --simulate accuracy=0.9,second=0.9 --seed 2 --trainings 2 --settings TolvamirCkZestawy=1;TolvamirRBKolekcje=1;TolvamirECzasTreningu=5;TolvamirCkInformacjaZmianyPoziomu=1 --snapshot 5m50s:over.png"
  "keys --script SCRIPT --seed 4 --settings TolvamirCkCzasReakcji=1;TolvamirECzasReakcji=15;TolvamirCkInformacjaSluchowa=1 --snapshot 12s:cursor.png --snapshot 21s:pause.png"
)

script_text='# keyboard and pause
at 8s
key space
wait 1s
key right
wait 0.3s
key enter
at 20s
key pause
wait 5s
key pause
wait 1s
key tab
wait 0.5s
key down
wait 0.5s
key g
at 40s
key plus
at 50s
click 2
at 75s
click 1
at 130s
esc
wait 1s
esc'

work=$(mktemp -d "${TMPDIR:-/tmp}/tvx-compare-run.XXXXXX")
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; else echo "outputs kept in $work"; fi; }
trap cleanup EXIT

# run SIDE PROGRAM-DIR CASE-NAME OPTIONS...: one training in a folder of its own, with its own log,
# data and configuration folders, so that nothing of an earlier run or of the user is read.
run() {
  local side=$1 dir=$2 name=$3
  shift 3
  local out="$work/$name/$side"
  mkdir -p "$out/home" "$out/png"
  printf '%s\n' "$script_text" >"$out/keys.txt"
  local args=()
  for a in "$@"; do
    case "$a" in
      SCRIPT) args+=("$out/keys.txt") ;;
      *:*.png) args+=("${a%%:*}:png/${a#*:}") ;;
      *) args+=("$a") ;;
    esac
  done
  (
    cd "$out"
    env -i PATH="$PATH" HOME="$out/home" APPDATA="$out/appdata" XDG_DATA_HOME="$out/home/data" \
      XDG_CONFIG_HOME="$out/home/config" XDG_RUNTIME_DIR="$out/home" TMPDIR="$out/home" LANG=C.UTF-8 \
      "$dir/tevuno-host" --headless --trace --results "$out/results.jsonl" "${args[@]}" \
      >"$out/trace.txt" 2>"$out/stderr.txt" && status=0 || status=$?
    echo "$status" >"$out/status.txt"
  )
  # What the module handed over in each record (the fields of its results record; the host may add
  # fields of its own around them), and the settings texts on their own for a readable diff.
  python3 - "$out/results.jsonl" "$out/results.cmp" "$out/settings.txt" <<'PY'
import json, struct, sys
fields = ["date", "workTime", "pauseTime", "hostValue1", "hostValue2", "levelStart", "levelStop", "correct",
          "incorrect", "total", "timeExp", "pausesUsed", "repetUsed", "correctionUsed", "score", "minReaction",
          "maxReaction", "meanReaction", "script", "scriptRaw", "props", "propsRaw", "percent", "userBreak"]
# The record's single-precision fields, compared as the module's float: a host may write one as the
# double it widens to (62.601009368896484) or as the shortest decimal that reads back (62.60101).
floats = {"score", "minReaction", "maxReaction", "meanReaction"}
def value(r, f):
    v = r.get(f)
    if f in floats and isinstance(v, (int, float)):
        v = struct.unpack("f", struct.pack("f", v))[0]
    return json.dumps(v)
records, settings = [], []
try:
    lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
except FileNotFoundError:
    lines = []
for line in lines:
    r = json.loads(line)
    records.append(" ".join(f + "=" + value(r, f) for f in fields))
    settings.append(r.get("props", ""))
open(sys.argv[2], "w").write("\n".join(records) + "\n")
open(sys.argv[3], "w").write("\n".join(settings) + "\n")
PY
  # An answer line's figure in milliseconds is new; everything else of the trace must match.
  sed -E 's/ \([-0-9]+ ms from the end of the word\)//' "$out/trace.txt" >"$out/trace.cmp"
  # The module's day logs, concatenated in the order of their names.
  find "$out/appdata" -name '*.log' -type f | sort | xargs -r cat >"$out/log.txt"
}

# same NAME FILE...: the files of both sides byte for byte; a difference is shown.
differences=0
compare() {
  local name=$1
  shift
  local f
  for f in "$@"; do
    local a="$work/$name/base/$f" b="$work/$name/tree/$f"
    if [ ! -e "$a" ] && [ ! -e "$b" ]; then continue; fi
    if ! cmp -s "$a" "$b"; then
      echo "  DIFFERS: $f"
      diff -u "$a" "$b" 2>/dev/null | head -20 | sed 's/^/    /' || true
      differences=$((differences + 1))
    fi
  done
}

for line in "${cases[@]}"; do
  read -ra words <<<"$line"
  name=${words[0]}
  run base "$cache/build" "$name" "${words[@]:1}"
  run tree "$root/$build" "$name" "${words[@]:1}"
  before=$differences
  compare "$name" status.txt stderr.txt log.txt results.cmp settings.txt trace.cmp
  for png in $(ls "$work/$name/base/png" "$work/$name/tree/png" | grep '\.png$' | sort -u); do
    compare "$name" "png/$png"
  done
  answers=$(grep -c ' answer tile ' "$work/$name/base/trace.txt" || true)
  records=$(wc -l <"$work/$name/base/results.jsonl" 2>/dev/null || echo 0)
  pictures=$(find "$work/$name/base/png" -name '*.png' | wc -l)
  logs=$(wc -l <"$work/$name/base/log.txt")
  if [ "$differences" = "$before" ]; then
    echo "same      $name: $answers answers, $records records, $logs log lines, $pictures pictures"
  else
    echo "DIFFERENT $name"
  fi
done

if [ "$differences" -gt 0 ]; then
  echo "compare_module_output: $differences outputs differ from $commit"
  exit 1
fi
echo "compare_module_output: every output is byte-identical to $commit"
