#!/usr/bin/env bash
# Makes docs/file-chooser.png: tevuno-material in an X server of its own with a window manager,
# its "Wybierz..." chooser open on a therapist's home folder with two material folders in it.
#   bash docs/make_chooser_png.sh [BUILD_DIR]     (default build/debug, built already; needs Xvfb,
#                                                  openbox, xdotool and ImageMagick)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/debug}
sample=$root/data/archive
. "$root/scripts/xvfb.sh"
start_private_x 1100x860
start_window_manager
work=$(mktemp -d /tmp/tvx_chooser_png.XXXXXX)
trap 'kill "$_wm_pid" "$_xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" SDL_AUDIODRIVER=dummy
for f in "Materiał Kasi" "Pary na wiosnę"; do
  mkdir -p "$HOME/$f/pictures" "$HOME/$f/recordings"
  printf 'pary\t1\tlas\tlis\n' >"$HOME/$f/material.tsv"
  cp "$sample/pic/las.jpg" "$sample/pic/lis.jpg" "$HOME/$f/pictures/"
done
mkdir -p "$HOME/Dokumenty" "$HOME/Pobrane"
cp "$build/tvx_Tolvamir.dat" "$HOME/kasia.dat"
touch "$HOME/notatki.txt"

"$build/tevuno-material" >/dev/null 2>&1 &
program=$!
for _ in $(seq 1 100); do
  id=$(xdotool search --onlyvisible --name 'Materia' 2>/dev/null | head -1 || true)
  [ -n "$id" ] && break
  sleep 0.1
done
sleep 1
xdotool mousemove --window "$id" 939 19 click 1  # Wybierz...
sleep 1
xdotool key Down Down Down
sleep 0.5
import -window root "$here/file-chooser.png"
kill "$program"
echo "wrote $here/file-chooser.png"
