#!/usr/bin/env bash
# A private PostgreSQL server for the tests: Debian's server programs, a fresh cluster in a
# temporary folder, reachable only through a Unix socket in that folder (no TCP port at all), so
# parallel runs and other servers on the machine never meet it.
#
#   pg_test_server.sh start STATE    initdb and start; STATE (a folder) receives `socket_dir`
#                                     with the socket folder, or `unavailable` with the reason
#   pg_test_server.sh start-tls STATE
#                                     the same, and also listening on 127.0.0.1 for TLS only, with a
#                                     certificate for the name "localhost" from an authority made
#                                     for it (openssl); STATE also receives `port`, `ca.crt` (that
#                                     authority) and `other-ca.crt` (one that signed nothing). Over
#                                     TCP the members of the role tvx_password_logins give a SCRAM
#                                     password, everyone else is let in; the socket needs `port` too
#   pg_test_server.sh pause STATE    stop the server abruptly (as a crash would), keep its data
#   pg_test_server.sh resume STATE   start it again on the same data and socket
#   pg_test_server.sh freeze STATE   stop every server process with SIGSTOP: the sockets stay open
#                                     and the kernel still takes connections, but nothing answers
#   pg_test_server.sh thaw STATE     let the frozen processes go on (SIGCONT)
#   pg_test_server.sh kill STATE     end every server process with SIGKILL (resume starts it again)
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
  echo "usage: $0 start|start-tls|pause|resume|freeze|thaw|kill|stop STATE_FOLDER" >&2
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

# The server's processes: the postmaster (the first line of its pid file) and its children.
server_pids() {
  local dir pid
  dir="$(server_dir || true)"
  [ -n "$dir" ] && [ -f "$dir/data/postmaster.pid" ] || return 0
  pid="$(head -n 1 "$dir/data/postmaster.pid")"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  echo "$pid"
  ps -o pid= --ppid "$pid" || true
}

stop_server() {
  local dir
  dir="$(server_dir || true)"
  if [ -n "$dir" ] && [ -d "$dir/data" ] && [ -n "$bindir" ]; then
    # A frozen server takes no signal but SIGCONT until it goes on.
    # shellcheck disable=SC2046
    kill -CONT $(server_pids) 2>/dev/null || true
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m "$1" -w -t 30 stop >/dev/null 2>&1 || true
  fi
}

signal_server() {
  local pids
  pids="$(server_pids)"
  [ -n "$pids" ] || { echo "no server is running in $state" >&2; exit 1; }
  # shellcheck disable=SC2086
  kill "-$1" $pids
}

case "$cmd" in
  freeze)
    signal_server STOP
    ;;
  thaw)
    signal_server CONT
    ;;
  kill)
    signal_server KILL
    # Gone before resume tries to start a new server on the same data.
    for _ in $(seq 100); do
      [ -n "$(server_pids)" ] || break
      sleep 0.05
    done
    ;;
  start | start-tls)
    # A server left behind by an interrupted run goes first.
    stop_server immediate
    dir="$(server_dir || true)"
    if [ -n "$dir" ] && [ -d "$dir" ]; then rm -rf "$dir"; fi
    mkdir -p "$state"
    rm -f "$state/unavailable" "$state/socket_dir" "$state/port" "$state/ca.crt" "$state/other-ca.crt"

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
    if [ "$cmd" = start-tls ]; then
      command -v openssl >/dev/null || { rm -rf "$dir"; unavailable "openssl is not installed; scripts/setup.sh installs it"; }
      command -v python3 >/dev/null || { rm -rf "$dir"; unavailable "python3 is not installed"; }
      # Elliptic-curve keys: made in milliseconds. The server's certificate names only "localhost".
      tls="$dir/tls"
      mkdir -p "$tls"
      if ! {
        for authority in ca other-ca; do
          openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
            -subj "/CN=Tevuno test authority $authority" -keyout "$tls/$authority.key" -out "$tls/$authority.crt"
        done
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
          -keyout "$tls/server.key" -out "$tls/server.csr"
        printf 'subjectAltName = DNS:localhost\n' >"$tls/server.ext"
        openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
          -extfile "$tls/server.ext" -out "$tls/server.crt"
      } >"$dir/openssl.log" 2>&1; then
        reason="openssl could not make the certificates: $(tail -n 2 "$dir/openssl.log" | tr '\n' ' ')"
        rm -rf "$dir"
        unavailable "$reason"
      fi
      chmod 600 "$tls/server.key"
      if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$tls"; fi
      as_owner sh -c "cat >'$dir/data/pg_hba.conf'" <<EOF
local all all trust
hostssl all +tvx_password_logins 127.0.0.1/32 scram-sha-256
hostssl all all 127.0.0.1/32 trust
EOF
      as_owner sh -c "cat >>'$dir/data/postgresql.conf'" <<EOF
listen_addresses = '127.0.0.1'
ssl = on
ssl_cert_file = '$tls/server.crt'
ssl_key_file = '$tls/server.key'
password_encryption = 'scram-sha-256'
EOF
    fi
    # A TCP port that is free now; another program may take it first, so a few tries.
    started=""
    port=""
    for _ in 1 2 3 4 5; do
      if [ "$cmd" = start-tls ]; then
        port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
        as_owner sh -c "printf 'port = %s\n' '$port' >>'$dir/data/postgresql.conf'"
      fi
      if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null 2>&1; then
        started=1
        break
      fi
      [ "$cmd" = start-tls ] || break
    done
    if [ -z "$started" ]; then
      reason="the server did not start: $(tail -n 3 "$dir/server.log" 2>/dev/null | tr '\n' ' ')"
      rm -rf "$dir"
      unavailable "$reason"
    fi
    if [ "$cmd" = start-tls ]; then
      "$bindir/psql" -X -q -h "$dir" -p "$port" -U postgres -d postgres -c 'CREATE ROLE tvx_password_logins NOLOGIN' >/dev/null
      cp "$tls/ca.crt" "$state/ca.crt"
      cp "$tls/other-ca.crt" "$state/other-ca.crt"
      printf '%s\n' "$port" >"$state/port"
    fi
    printf '%s\n' "$dir" >"$state/socket_dir"
    echo "PostgreSQL test server on the Unix socket in $dir${port:+ and TLS on 127.0.0.1:$port}"
    ;;
  pause)
    stop_server immediate
    ;;
  resume)
    dir="$(server_dir)"
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null 2>&1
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
