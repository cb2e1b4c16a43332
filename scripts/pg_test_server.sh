#!/usr/bin/env bash
# A private PostgreSQL server for the tests: Debian's server programs, a fresh cluster in a
# temporary folder, reachable only through a Unix socket in that folder (no TCP port at all), so
# parallel runs and other servers on the machine never meet it.
#
#   pg_test_server.sh start STATE    initdb and start; STATE (a folder) receives `socket_dir`
#                                     with the socket folder, or `unavailable` with the reason
#   pg_test_server.sh pause STATE    stop the server abruptly (as a crash would), keep its data
#   pg_test_server.sh resume STATE   start it again on the same data and socket
#   pg_test_server.sh stop STATE     stop it and remove its folder
#
# The server refuses to run as root, so as root the cluster belongs to the `postgres` system user
# (made by Debian's postgresql package) and the server programs run as that user. When the server
# cannot start, `start` still exits 0 after writing why into STATE/unavailable: the tests that need
# the server skip with that line.
set -euo pipefail

cmd="${1:-}"
state="${2:-}"
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: $0 start|pause|resume|stop STATE_FOLDER" >&2
  exit 2
fi

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir="$d"; fi
done

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

unavailable() {
  mkdir -p "$state"
  rm -f "$state/socket_dir"
  printf '%s\n' "$1" >"$state/unavailable"
  echo "PostgreSQL test server not started: $1"
  exit 0
}

server_dir() {
  [ -f "$state/socket_dir" ] && cat "$state/socket_dir"
}

stop_server() {
  local dir
  dir="$(server_dir || true)"
  if [ -n "$dir" ] && [ -d "$dir/data" ] && [ -n "$bindir" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m "$1" -w -t 30 stop >/dev/null 2>&1 || true
  fi
}

case "$cmd" in
  start)
    # A server left behind by an interrupted run goes first.
    stop_server immediate
    dir="$(server_dir || true)"
    if [ -n "$dir" ] && [ -d "$dir" ]; then rm -rf "$dir"; fi
    mkdir -p "$state"
    rm -f "$state/unavailable" "$state/socket_dir"

    [ -n "$bindir" ] || unavailable "Debian's postgresql package is not installed (no initdb under /usr/lib/postgresql/*/bin); scripts/setup.sh installs it"
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
      unavailable "running as root and there is no 'postgres' system user to own the server"
    fi

    # Short, because a Unix socket's path is limited to about a hundred bytes.
    dir="$(mktemp -d /tmp/tvx-pg.XXXXXX)"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    chmod 700 "$dir"

    if ! as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1; then
      reason="initdb failed: $(tail -n 3 "$dir/initdb.log" | tr '\n' ' ')"
      rm -rf "$dir"
      unavailable "$reason"
    fi
    # Written by the owner, so the heredoc goes through the owner's shell.
    as_owner sh -c "cat >>'$dir/data/postgresql.conf'" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
max_connections = 200
fsync = off
full_page_writes = off
EOF
    if ! as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null 2>&1; then
      reason="the server did not start: $(tail -n 3 "$dir/server.log" 2>/dev/null | tr '\n' ' ')"
      rm -rf "$dir"
      unavailable "$reason"
    fi
    printf '%s\n' "$dir" >"$state/socket_dir"
    echo "PostgreSQL test server on the Unix socket in $dir"
    ;;
  pause)
    stop_server immediate
    ;;
  resume)
    dir="$(server_dir)"
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null
    ;;
  stop)
    stop_server fast
    dir="$(server_dir || true)"
    if [ -n "$dir" ] && [ -d "$dir" ]; then rm -rf "$dir"; fi
    rm -rf "$state"
    ;;
  *)
    echo "unknown command: $cmd" >&2
    exit 2
    ;;
esac
