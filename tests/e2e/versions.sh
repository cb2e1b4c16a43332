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

# program, its path in the build folder, the exit code without the module
cases=(
  "tevuno-host tevuno-host 3"
  "tvxpack tvxpack 3"
  "tvxpack tools/tvxpack 3"
  "tevuno-material tevuno-material 3"
)
mkdir "$work/empty"
for c in "${cases[@]}"; do
  read -r name path missing <<<"$c"
  "$build/$path" --version >"$work/out" 2>"$work/err" || fail "$path --version: exit code $?"
  [ "$(sed -n 1p "$work/out")" = "$name $version" ] || fail "$path --version: first line is not '$name $version'"
  [ "$(sed -n 2p "$work/out")" = "exercise module: Kestrivana / Sonvela (Tolvamir)" ] ||
    fail "$path --version: no description of the module"

  TEVUNO_PROGRAM_DIR="$work/empty" "$build/$path" --version >"$work/out" 2>"$work/err"
  rc=$?
  [ $rc -eq "$missing" ] || fail "$path --version without the module: exit code $rc, expected $missing"
  grep -qF "cannot load the exercise module $work/empty/tvx_Tolvamir.so" "$work/out" ||
    fail "$path --version without the module does not name the missing file"
done
echo "ok"
