# Sourced by the window host's end-to-end tests: a work folder of the test's own (with the module's
# log and the results store in it), the host's process, and waiting for what the host does.
#   e2e_begin        skip (77) without a display or xdotool; make $work, export APPDATA and
#                    XDG_DATA_HOME below it; kill a host left running ($host) at the end
#   fail MESSAGE     say it with the host's output ($work/out) and fail
#   trainings_begun  how many trainings the module has begun (its settings line opens each)
#   wait_until TEST  run TEST until it holds, failing when the host ended or after 60 s
#   wait_host_end    wait up to 30 s for the host to end; its exit code in $rc
e2e_begin() {
  [ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }
  command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }
  work=$(mktemp -d)
  host=
  trap '[ -n "$host" ] && kill -9 "$host" 2>/dev/null; rm -rf "$work"' EXIT
  export APPDATA="$work/appdata" XDG_DATA_HOME="$work/data"
  # What the programs say on the command line is English here, whatever the machine's locale.
  export LC_ALL=C.UTF-8
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  log="$APPDATA/Quendel/Tevuno/Log/tvx_Tolvamir"
}

fail() { echo "$*"; cat "$work/out" 2>/dev/null; exit 1; }

# The settings line is CP1250 bytes, matched loosely.
trainings_begun() { cat "$log"/*.log 2>/dev/null | LC_ALL=C grep -caE 'W.a.ciwo'; }

wait_until() {
  local deadline=$((SECONDS + 60))
  until eval "$1"; do
    kill -0 "$host" 2>/dev/null || fail "host ended early"
    [ $SECONDS -lt $deadline ] || fail "timed out waiting for: $1"
    sleep 0.3
  done
}

wait_host_end() {
  local deadline=$((SECONDS + 30))
  while kill -0 "$host" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  kill -0 "$host" 2>/dev/null && fail "host did not end"
  wait "$host"
  rc=$?
  host=
}
