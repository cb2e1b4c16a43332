#!/usr/bin/env bash
# End to end: the host's command line. --help lists every option and subcommand on standard output
# with exit code 0; each mistake gets one line naming it and the exit code that says what
# happened: 2 a wrong command line, 3 the module, 5 the screen (a --window larger than the screen
# is refused with the screen's size).
# The mistakes of the command line are told in the user's language (English here); what the host
# finds once it goes on to its window, in Polish, the window's language.
# Usage: host_cli.sh BUILD_DIR   (the screen cases skip with 77 when there is no display)
set -uo pipefail
export LC_ALL=C.UTF-8
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APPDATA="$work/appdata" XDG_DATA_HOME="$work/data"
host="$build/tevuno-host"
fail() { echo "$*"; cat "$work/out" "$work/err" 2>/dev/null; exit 1; }

"$host" --help >"$work/out" 2>"$work/err" || fail "--help: exit code $?"
[ -s "$work/err" ] && fail "--help wrote to standard error"
for word in --patient --material --store --results --window --module --start --quit-after-training --headless --help \
            export report store "Exit codes"; do
  grep -q -- "$word" "$work/out" || fail "--help does not mention $word"
done
# A Polish user reads the whole help in Polish: headings, placeholders, the exit codes.
LC_ALL=pl_PL.UTF-8 "$host" --help >"$work/out" 2>"$work/err" || fail "--help in Polish: exit code $?"
for word in "użycie: tevuno-host" "Polecenia:" "--patient IMIĘ" "export --patient IMIĘ" "Kody wyjścia"; do
  grep -q -- "$word" "$work/out" || fail "--help in Polish does not say '$word'"
done
grep -qwE -- 'usage|Exit codes|NAME|FILE|STORE|DATE' "$work/out" && fail "--help in Polish holds English"

expect() {  # expect CODE MESSAGE ARGS...
  local code="$1" message="$2"
  shift 2
  "$host" "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ $rc -eq "$code" ] || fail "$*: exit code $rc, expected $code"
  grep -qF -- "$message" "$work/err" || fail "$*: no line '$message'"
}
expect 2 "unknown option --frobnicate" --frobnicate
expect 2 "--window takes WIDTHxHEIGHT" --window 12
expect 2 "--start potrzebuje pacjenta" --start
expect 3 "nie można wczytać modułu ćwiczenia $work/none.so" --module "$work/none.so"
DISPLAY= expect 5 "nie znaleziono ekranu" --patient X

[ -n "${DISPLAY:-}" ] || { echo "no display for the screen cases"; exit 77; }
size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}')
[ -n "$size" ] || { echo "cannot read the screen size"; exit 77; }
expect 5 "--window 9000x9000 jest większe niż ekran, który ma $size" --window 9000x9000 --patient X
echo "ok"
