#!/usr/bin/env bash
# End to end: --version of every program names the program with the project's version and the
# exercise module that comes with it; without that module it says which file is missing and the
# exit code says it failed.
# Usage: versions.sh BUILD_DIR VERSION
set -uo pipefail
build="$1" version="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; cat "$work/out" "$work/err" 2>/dev/null; exit 1; }

# program, the exit code without the module, its path in the build folder and the options before
# --version
cases=(
  "tevuno-host 3 tevuno-host"
  "tevuno-host 3 tevuno-host --headless"
  "tvxpack 3 tvxpack"
  "tvxpack 3 tools/tvxpack"
  "tevuno-material 3 tevuno-material"
)
mkdir "$work/empty"
for c in "${cases[@]}"; do
  read -r name missing path options <<<"$c"
  command="$path${options:+ $options} --version"
  # shellcheck disable=SC2086 # the options are words of their own
  "$build/$path" $options --version >"$work/out" 2>"$work/err" || fail "$command: exit code $?"
  [ "$(sed -n 1p "$work/out")" = "$name $version" ] || fail "$command: first line is not '$name $version'"
  [ "$(sed -n 2p "$work/out")" = "exercise module: Kestrivana / Sonvela (Tolvamir)" ] ||
    fail "$command: no description of the module"

  # shellcheck disable=SC2086
  TEVUNO_PROGRAM_DIR="$work/empty" "$build/$path" $options --version >"$work/out" 2>"$work/err"
  rc=$?
  [ $rc -eq "$missing" ] || fail "$command without the module: exit code $rc, expected $missing"
  grep -qF "cannot load the exercise module $work/empty/tvx_Tolvamir.so" "$work/out" ||
    fail "$command without the module does not name the missing file"
done
echo "ok"
