#!/usr/bin/env bash
# End to end: one table of exit codes for every program. The README's table is the one each
# program's --help prints, and each program ends with the code the table gives for what happened:
# tevuno-host (the window, its subcommands and --headless), tevuno-material and tvxpack. A signal
# (128+N) is the window host's signal test. No display is needed.
# Usage: exit_codes.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir="$1"
build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APPDATA="$work/appdata" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy
mkdir -p "$APPDATA"
host="$build/tevuno-host"
material="$build/tevuno-material"
tvxpack="$build/tools/tvxpack"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The README's rows, "CODE<tab>MEANING", between its "| code | meaning |" heading and the next blank line.
awk '/^\| code \| meaning \|$/ {on = 1; next} on && /^$/ {exit} on && !/^\|---/ {
       sub(/^\| /, ""); sub(/ \|$/, ""); sub(/ \| /, "\t"); print }' "$source_dir/README.md" >"$work/readme"
[ "$(wc -l <"$work/readme")" -ge 8 ] || fail "the README has no table of exit codes"
# A program's table: the lines after its "Exit codes" heading, "  CODE   MEANING".
help_table() {
  awk '/^Exit codes/ {on = 1; next} on && /^  [0-9]/ {
         line = substr($0, 3); code = line; sub(/ .*/, "", code); meaning = substr(line, 8)
         print code "\t" meaning; next } on {exit}'
}
for program in "$host" "$host --headless" "$material" "$tvxpack"; do
  $program --help >"$work/help" 2>&1
  help_table <"$work/help" >"$work/table"
  diff -u "$work/readme" "$work/table" >"$work/diff" || { fail "$program --help and the README differ:"; cat "$work/diff"; }
done

# expect CODE WHAT COMMAND...: runs the command and checks its exit code.
expect() {
  local code="$1" what="$2"
  shift 2
  "$@" >"$work/out" 2>&1 </dev/null
  local rc=$?
  if [ "$rc" -ne "$code" ]; then
    fail "$what: exit code $rc, expected $code ($*)"
    tail -5 "$work/out"
  fi
}

# Places that cannot be used: a store and an output below a file.
touch "$work/file"
bad_store="sqlite:$work/file/results.db"
sim_store="sqlite:$work/sim/results.db"
headless=("$host" --headless --simulate accuracy=0.9 --seed 2 --settings ECzasTreningu=5)

expect 0 "window host, help" "$host" --help
expect 2 "window host, unknown option" "$host" --frobnicate
expect 3 "window host, no module" "$host" --module "$work/none.so"
expect 4 "window host, no material archive" "$host" --material "$work/none.dat"
expect 6 "window host, a store that cannot be opened" "$host" --store "$bad_store"
expect 5 "window host, no screen" env -u DISPLAY "$host" --patient X

expect 0 "headless host, one training" "${headless[@]}" --patient "Ola Próba" --store "$sim_store"
expect 2 "headless host, unknown option" "$host" --headless --frobnicate
expect 3 "headless host, no module" "${headless[@]}" --module "$work/none.so"
expect 4 "headless host, no material archive" "${headless[@]}" --material "$work/none.dat"
expect 6 "headless host, a store that cannot be opened" "${headless[@]}" --patient X --store "$bad_store"
expect 1 "headless host, a plot that cannot be written" "${headless[@]}" --plot "$work/file/plot.png"

expect 0 "export" "$host" export --patient "Ola Próba" --store "$sim_store" -o "$work/history.csv"
expect 1 "export, an output that cannot be written" "$host" export --patient "Ola Próba" --store "$sim_store" \
  -o "$work/file/history.csv"
expect 2 "export, no patient named" "$host" export --store "$sim_store"
expect 6 "export, a store that cannot be opened" "$host" export --patient X --store "$bad_store"
expect 2 "report, no output named" "$host" report --patient "Ola Próba" --store "$sim_store"
expect 0 "store check" "$host" store check --store "$sim_store"
expect 2 "store, unknown command" "$host" store frobnicate
expect 6 "store check, a store that cannot be opened" "$host" store check --store "$bad_store"

expect 0 "tevuno-material, help" "$material" --help
expect 2 "tevuno-material, unknown option" "$material" --frobnicate
expect 5 "tevuno-material, no screen" env -u DISPLAY "$material" "$work"

mkdir -p "$work/loose"
echo kot >"$work/loose/a.txt"
expect 0 "tvxpack, help" "$tvxpack" --help
expect 2 "tvxpack, no command" "$tvxpack"
expect 0 "tvxpack create" "$tvxpack" create "$work/loose.dat" "$work/loose"
expect 1 "tvxpack check, an archive with problems" "$tvxpack" check "$work/loose.dat"
expect 4 "tvxpack list, no archive" "$tvxpack" list "$work/none.dat"
expect 4 "tvxpack check, no archive" "$tvxpack" check "$work/none.dat"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
