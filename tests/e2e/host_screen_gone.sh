#!/usr/bin/env bash
# End to end: the window host in an X server of its own loses its screen, or its own window is
# closed, in the middle of a training in which the patient has answered. The training is closed
# the normal way and its record, with the answers, is stored for the patient.
#   kill        the X server is killed: exit code 5 and a message saying the screen went away
#   windowkill  the X server drops the host's connection (xdotool windowkill): the same
#   close       the window manager is asked to close the host's window, as Alt+F4 or its close
#               button asks it: exit code 0
# Usage: host_screen_gone.sh BUILD_DIR SOURCE_DIR kill|windowkill|close
#   (skips with 77 when Xvfb, xdotool or, for close, openbox or wmctrl is missing)
set -uo pipefail
build="$1" source="$2" mode="$3"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "no $tool"; exit 77; }
done
if [ "$mode" = close ]; then
  for tool in openbox wmctrl; do
    command -v "$tool" >/dev/null || { echo "no $tool"; exit 77; }
  done
fi
. "$source/scripts/xvfb.sh"
. "$source/tests/e2e/host_lib.sh"
start_private_x 1024x768 || exit 1
e2e_begin
_wm_pid=""
trap '[ -n "$host" ] && kill -9 "$host" 2>/dev/null; [ -n "$_wm_pid" ] && kill "$_wm_pid" 2>/dev/null; kill "$_xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
[ "$mode" != close ] || start_window_manager || exit 1

"$build/tevuno-host" --window 1024x768 --patient "Ewa Sowa" --start --results "$work/results.jsonl" >"$work/out" 2>&1 &
host=$!
wait_until '[ "$(trainings_begun)" -ge 1 ]'
sleep 3
# The first level has two tiles, in the left and the right half; the left one is always an answer.
for _ in 1 2 3; do
  xdotool mousemove 256 345 click 1
  sleep 2
done

# The host's own window: mapped, titled, and made by this host's process (another program's window
# on the server never stands in for it).
host_window() {
  local id
  for _ in $(seq 1 50); do
    id=$(xdotool search --all --onlyvisible --pid "$host" --name 'Tevuno - ' 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

case "$mode" in
  kill) kill "$_xvfb_pid" ;;
  windowkill)
    id=$(host_window) || fail "windowkill: the host's window was not found"
    xdotool windowkill "$id" || fail "windowkill: xdotool could not drop the connection"
    ;;
  close)
    id=$(host_window) || fail "close: the host's window was not found"
    # The request goes to the window manager, which sends the window its close message as it does
    # for Alt+F4. A key would close whichever window the manager has focused when it reads the key,
    # and the focus may still be moving then: xdotool's activation stops waiting when it reads no
    # active window, which the manager shows for a moment as the focus moves.
    wmctrl -i -c "$id" || fail "close: the window manager was not asked to close the window"
    ;;
esac
wait_host_end
expected=5
[ "$mode" != close ] || expected=0
[ $rc -eq $expected ] || fail "$mode: exit code $rc, expected $expected"
if [ "$mode" != close ]; then
  grep -q "ekran zniknął" "$work/out" || fail "$mode: the host did not say what happened"
fi
[ "$(wc -l <"$work/results.jsonl")" -eq 1 ] || fail "$mode: expected one record"
grep -qE '"total":[1-9]' "$work/results.jsonl" || fail "$mode: the record holds no answer"
grep -q '"endReason":"host"' "$work/results.jsonl" || fail "$mode: the record does not say the program closed it"
LC_ALL=C grep -qa 'Zamkni' "$log"/*.log || fail "$mode: the exercise window did not close the normal way"
stored=$("$build/tevuno-host" export --patient "Ewa Sowa" --format csv | tail -n +2 | wc -l)
[ "$stored" -eq 1 ] || fail "$mode: the store holds $stored trainings, expected 1"
echo "ok: $mode"
