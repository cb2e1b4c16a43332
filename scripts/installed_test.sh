#!/usr/bin/env bash
# The Debian package as a clinic installs it: installed with apt-get (its dependencies come from
# Debian), then used with the source tree and its build folders out of reach, then removed.
#   - tevuno-host --version, --headless with a simulated patient (the training is stored),
#   - the messages in English or Polish, as LANG asks,
#   - tvxpack build of a small folder with the installed standard resources, and a training on it,
#   - man tevuno-host, the bash completion, the window host under Xvfb,
#   - apt-get remove leaves nothing of the package, and the user's results stay.
# Runs as root, from a folder of its own outside the source tree (.ci/run copies this script,
# scripts/xvfb.sh and the package there): the source tree is renamed while the programs run.
# Usage: installed_test.sh SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$1" && pwd)
case "$here/" in "$src"/*) echo "installed_test.sh: run it from a copy outside $src" >&2; exit 2 ;; esac
[ "$(id -u)" -eq 0 ] || { echo "installed_test.sh: apt-get needs root" >&2; exit 2; }
debs=("$here"/tevuno_*.deb)
[ -f "${debs[0]}" ] || { echo "installed_test.sh: no tevuno_*.deb beside the script" >&2; exit 2; }

step() { echo "== $*"; }
fail() { echo "installed_test.sh: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive

step "apt-get install ./$(basename "${debs[0]}")"
cd "$here"
chmod 755 "$here"  # apt's download user reads the package from here
options=()
# A minimal image may leave man pages out of every package; this test needs the package's own.
if grep -qs 'path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  options+=(-o 'Dpkg::Options::=--path-include=/usr/share/man/man1/tevuno*' -o 'Dpkg::Options::=--path-include=/usr/share/man/man1/tvxpack*')
fi
if ! apt-get install -y "${options[@]}" "./$(basename "${debs[0]}")"; then
  apt-get update
  apt-get install -y "${options[@]}" "./$(basename "${debs[0]}")"
fi
dpkg -L tevuno >"$here/files.txt"

# The source tree and its build folders go out of reach; they come back however this script ends.
restore=()
put_back() {
  local pair
  for pair in "${restore[@]}"; do mv "${pair%%|*}" "${pair#*|}"; done
}
trap put_back EXIT
if mv "$src" "$src.away-$$" 2>/dev/null; then
  restore+=("$src.away-$$|$src")
else
  # The tree itself cannot move (a mount point): its build folders and the data move instead.
  for d in build data; do
    [ -e "$src/$d" ] || continue
    mv "$src/$d" "$src/$d.away-$$"
    restore+=("$src/$d.away-$$|$src/$d")
  done
fi
[ ! -e "$src/build" ] || fail "the build folder is still at $src/build"
echo "out of reach: ${restore[*]}"

# A user of its own: home, data and temporary folders in here.
export HOME="$here/home" TMPDIR="$here/tmp" SDL_AUDIODRIVER=dummy
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR APPDATA TEVUNO_PROGRAM_DIR
mkdir -p "$HOME" "$TMPDIR"
work="$here/work"
mkdir -p "$work"
cd "$work"

step "tevuno-host --version"
tevuno-host --version >version.txt || fail "--version: exit code $?"
cat version.txt
grep -qx 'exercise module: Kestrivana / Sonvela (Tolvamir)' version.txt || fail "--version does not describe the module"

step "the installed programs speak the user's language"
for language in pl en; do
  grep -qx "/usr/share/locale/$language/LC_MESSAGES/tevuno.mo" "$here/files.txt" || fail "no $language message catalog"
done
# says LANG PROGRAM ARGUMENTS...: what the program tells on standard error, with only LANG set.
says() {
  local lang="$1"
  shift
  env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" "$@" 2>&1 >/dev/null || true
}
# English where LANG asks for it or for nothing, Polish for pl_PL (whether or not the machine has
# generated that locale); the system's own texts (strerror) follow.
said=$(says en_US.UTF-8 tevuno-host export)
grep -qF 'export needs --patient NAME' <<<"$said" || fail "LANG=en_US.UTF-8: $said"
said=$(says "" tevuno-host export)
grep -qF 'export needs --patient NAME' <<<"$said" || fail "LANG unset: $said"
said=$(says pl_PL.UTF-8 tevuno-host export)
grep -qF 'export potrzebuje --patient IMIĘ' <<<"$said" || fail "LANG=pl_PL.UTF-8: $said"
grep -qF 'użycie: tevuno-host export --patient IMIĘ' <<<"$said" || fail "LANG=pl_PL.UTF-8, usage: $said"
said=$(says en_US.UTF-8 tvxpack list "$work/none.dat")
grep -qF "Cannot open $work/none.dat: No such file or directory" <<<"$said" || fail "tvxpack, English: $said"
said=$(says pl_PL.UTF-8 tvxpack list "$work/none.dat")
grep -qF "Nie można otworzyć $work/none.dat: Nie ma takiego pliku ani katalogu" <<<"$said" ||
  fail "tvxpack, Polish: $said"
# The window's programs speak Polish, the window's language, whatever LANG says.
said=$(DISPLAY= says en_US.UTF-8 tevuno-host --patient "Anna Próba" --store "sqlite:$work/none.db")
grep -qF 'nie znaleziono ekranu' <<<"$said" || fail "the window host without a screen: $said"
echo "English and Polish as asked"

step "tevuno-host --headless --simulate accuracy=0.9 (a stored training)"
# Simulated trainings go into a store of their own, never into the user's own history.
sim="sqlite:$work/simulated.db"
tevuno-host --headless --simulate accuracy=0.9 --seed 1 --patient "Anna Próba" --store "$sim" \
  --results results.jsonl || fail "the headless training failed"
[ -s "$work/simulated.db" ] || fail "no results store at $work/simulated.db"
db="$HOME/.local/share/tevuno/results.db"
[ ! -e "$db" ] || fail "the simulated training went into the user's own store $db"
tevuno-host export --patient "Anna Próba" --store "$sim" --format csv -o history.csv || fail "export failed"
[ "$(wc -l <history.csv)" -eq 2 ] || fail "the history does not hold the one training: $(cat history.csv)"
grep -q 'tvx_Tolvamir\.dat' history.csv || fail "the training was not on the sample material"

step "tvxpack build with the installed standard resources"
tvxpack extract /usr/share/tevuno/tvx_Tolvamir.dat -C sample >/dev/null || fail "extract failed"
mkdir -p mine/pictures mine/recordings
for w in kot kos lis las; do
  cp "sample/pic/$w.jpg" mine/pictures/
  cp "sample/wav/$w.wav" mine/recordings/
done
printf 'pary\t1\tkot\tkos\npary\t2\tlis\tlas\nkolekcje\t1\tkot\tkos\tlis\tlas\n' >mine/material.tsv
# Without the sample archive's standard resources the build could not pass the check.
tvxpack build mine -o mine.dat | tee build.txt || fail "tvxpack build failed"
grep -q 'nothing missing' build.txt || fail "the built archive lacks something"

step "tevuno-host --material mine.dat"
tevuno-host --headless --simulate accuracy=0.9 --seed 2 --patient "Anna Próba" --store "$sim" --material mine.dat \
  --results results.jsonl || fail "the training on mine.dat failed"
tevuno-host export --patient "Anna Próba" --store "$sim" --format csv -o history.csv || fail "export failed"
[ "$(wc -l <history.csv)" -eq 3 ] || fail "the history does not hold both trainings"
[ "$(grep -c 'mine\.dat' history.csv)" -eq 1 ] || fail "the second training was not on mine.dat"
[ -z "$(ls -A "$TMPDIR")" ] || fail "a staging folder was left in $TMPDIR: $(ls "$TMPDIR")"

step "man tevuno-host"
MANPAGER=cat man tevuno-host >man.txt 2>&1 || fail "man tevuno-host: $(cat man.txt)"
grep -qE 'tevuno-host +- the therapist' man.txt || fail "the man page has no NAME line"
grep -q 'TRAININGS WITHOUT A SCREEN' man.txt || fail "the man page lacks the headless options"
for page in tvxpack tevuno-material; do man -w "$page" >/dev/null || fail "no man page for $page"; done

step "bash completion"
completed=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  COMP_WORDS=(tevuno-host st); COMP_CWORD=1; COMP_LINE="tevuno-host st"; COMP_POINT=${#COMP_LINE}
  _completion_loader tevuno-host
  $(complete -p tevuno-host | sed -E "s/.*-F ([^ ]+) .*/\1/") tevuno-host st tevuno-host
  echo "${COMPREPLY[*]}"')
[ "$completed" = store ] || fail "completing 'tevuno-host st' gives '$completed'"

step "the window host under Xvfb"
. "$here/xvfb.sh"
start_private_x 1280x800
trap 'kill "$_xvfb_pid" 2>/dev/null || true; put_back' EXIT  # xvfb.sh set a trap of its own
tevuno-host --patient "Anna Próba" >window.out 2>&1 &
host=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Tevuno' >/dev/null || fail "no window: $(cat window.out)"
# A window is mapped before it is painted: look again until it shows its content (or 30 s).
colours=0
for _ in $(seq 1 60); do
  import -window root "$here/window.png"
  colours=$(convert "$here/window.png" -format '%k' info:)
  [ "$colours" -gt 20 ] && break
  sleep 0.5
done
[ "$colours" -gt 20 ] || fail "the screen shows only $colours colours"
kill -TERM "$host"
rc=0
wait "$host" || rc=$?
[ $rc -eq 143 ] || fail "the window host ended with $rc after SIGTERM, not 128 + 15: $(cat window.out)"
echo "window shown ($colours colours in $here/window.png)"
kill "$_xvfb_pid" 2>/dev/null || true

step "apt-get remove tevuno"
cd "$here"
apt-get remove -y tevuno
status=$(dpkg-query -W -f='${db:Status-Status}' tevuno 2>/dev/null || true)
[ "$status" != installed ] || fail "tevuno is still installed"
left=()
while read -r path; do
  [ "$path" = "/." ] && continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder that other packages share stays.
  [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <files.txt
[ ${#left[@]} -eq 0 ] || fail "left after the removal: ${left[*]}"
stray=$(find /usr \( -name 'tevuno*' -o -name 'tvx_*' -o -name tvxpack \) -print)
[ -z "$stray" ] || fail "left under /usr: $stray"
[ -s "$db" ] || fail "the user's results store went with the package"
echo "removed; the user's results stay in $db"
echo "installed_test.sh: ok"
