#!/usr/bin/env bash
# The host's cold start against the toolkit's sample form, each to its first painted window (the
# preloaded exit_at_first_frame ends a program there); bench/run.sh prints it among its own:
#   host_start ratio=X   the window host's processor time from its start to its first painted
#                        window, a new user without patients / the sample form's (tk-sample)
# Processor time (user and system, the process and its threads) rather than wall time: the
# machine may be shared. Each side is the best of alternating rounds; the wall times go to the log.
# Usage: bench/host_start.sh BUILD_DIR WORK_FOLDER LOG_FOLDER  (a release build; needs DISPLAY)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: bench/host_start.sh BUILD_DIR WORK_FOLDER LOG_FOLDER}"
work="${2:?}"
logs="${3:?}"
cmake --build "$build" --target tevuno-host tvx_Tolvamir tvx_authoring sample_archive tk-sample exit_at_first_frame \
  >/dev/null

dir="$work/host_start"
mkdir -p "$dir/home/data" "$dir/home/config" "$dir/home/state" "$dir/appdata/Quendel/Tevuno"
HOME="$dir/home" XDG_DATA_HOME="$dir/home/data" XDG_CONFIG_HOME="$dir/home/config" \
  XDG_STATE_HOME="$dir/home/state" APPDATA="$dir/appdata" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
  python3 - "$build/bench/libexit_at_first_frame.so" "$logs/host_start.txt" \
  "$build/tevuno-host" --window 1024x768 -- "$build/toolkit/sample/tk-sample" <<'PY'
import os, sys, time

shim, log = sys.argv[1], sys.argv[2]
rest = sys.argv[3:]
host, sample = rest[: rest.index("--")], rest[rest.index("--") + 1 :]
rounds = 7

def run(argv):
    t0 = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.environ["LD_PRELOAD"] = shim
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execv(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s ended with %d before its first painted window" % (argv[0], os.waitstatus_to_exitcode(status)))
    return usage.ru_utime + usage.ru_stime, wall

best = {"host": [1e9, 1e9], "sample": [1e9, 1e9]}
for _ in range(rounds):
    for name, argv in (("host", host), ("sample", sample)):
        cpu, wall = run(argv)
        best[name] = [min(best[name][0], cpu), min(best[name][1], wall)]
print("host_start ratio=%.2f" % (best["host"][0] / best["sample"][0]))
with open(log, "a") as out:
    out.write("# start to the first painted window, processor time: host %.1f ms, sample form %.1f ms; "
              "wall time: host %.1f ms, sample form %.1f ms\n"
              % (best["host"][0] * 1e3, best["sample"][0] * 1e3, best["host"][1] * 1e3, best["sample"][1] * 1e3))
PY
