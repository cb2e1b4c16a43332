#!/usr/bin/env bash
# End to end: own material. A missing archive is refused with exit code 4. An archive made with
# tvxpack that lacks one picture is checked first (the missing picture listed before the training
# starts), the module trains on it although it is not beside the program, the record names the
# archive and its checksum, and the host's staging folder is gone when it ends.
# Usage: host_material.sh BUILD_DIR   (skips with 77 when there is no display or no xdotool)
set -uo pipefail
build="$1"
. "$(dirname "$0")/host_lib.sh"
e2e_begin
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$build/tevuno-host" --material "$work/nie-ma.dat" --patient X >"$work/out" 2>&1
rc=$?
[ $rc -eq 4 ] || fail "a missing archive: exit code $rc, expected 4"
# The window host speaks Polish, the window's language, once its command line is read.
grep -q "nie można odczytać archiwum materiału $work/nie-ma.dat" "$work/out" || fail "the missing archive is not named"

# The sample material without one picture of its first pairs level.
"$build/tools/tvxpack" extract "$build/tvx_Tolvamir.dat" -C "$work/src" >/dev/null || fail "extract failed"
picture=$(LC_ALL=C head -1 "$work/src/tolvamir1.txt" | awk '{print $2}')
[ -f "$work/src/pic/$picture.jpg" ] || fail "no picture $picture.jpg in the sample"
rm "$work/src/pic/$picture.jpg"
mkdir -p "$work/mine"
"$build/tools/tvxpack" create "$work/mine/moje słowa.dat" "$work/src" >/dev/null || fail "create failed"

"$build/tevuno-host" --window 1024x768 --patient "Iga Sowa" \
  --material "$work/mine/moje słowa.dat" --start --quit-after-training --results "$work/results.jsonl" \
  >"$work/out" 2>&1 &
host=$!
wait_until '[ $(trainings_begun) -ge 1 ]'
# Staged: the module runs beside a link to the chosen archive.
ls "$XDG_RUNTIME_DIR" | grep -q '^tevuno-stage-' || fail "no staging folder"
sleep 2
xdotool key Escape; sleep 1.5; xdotool key Escape
wait_host_end
[ $rc -eq 0 ] || fail "exit code $rc"
grep -qE "brakuje [1-9][0-9]* obrazk(a|ów) lub nagra(nia|ń)" "$work/out" || fail "the missing picture was not listed"
grep -q "pic.$picture.jpg" "$work/out" || fail "the missing picture is not named"
sha=$(sha256sum "$work/mine/moje słowa.dat" | cut -d' ' -f1)
grep -q "\"materialName\":\"moje słowa.dat\"" "$work/results.jsonl" || fail "the record does not name the archive"
grep -q "\"materialSha256\":\"$sha\"" "$work/results.jsonl" || fail "the record lacks the archive's checksum"
# The sample's four pairs levels and three collections levels, so levels can be named.
grep -q '"pairLevels":4,' "$work/results.jsonl" && grep -q '"collectionLevels":3,' "$work/results.jsonl" \
  || fail "the record lacks the material's level counts"
[ -z "$(ls "$XDG_RUNTIME_DIR")" ] || fail "the staging folder was left behind: $(ls "$XDG_RUNTIME_DIR")"
echo "ok"
