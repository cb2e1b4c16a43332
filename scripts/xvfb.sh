# Sourced by the scripts that need an X server of their own: start_private_x [WIDTHxHEIGHT] starts
# Xvfb (1024x768 unless told), points DISPLAY at it and stops it when the calling script exits.
# Xvfb picks a free display number itself and says it once it is ready, so servers started at the
# same time never fight over a number. -noreset keeps the server as it is when its last client
# leaves: a server that resets then refuses a client connecting meanwhile (a window manager or the
# program under test starting while a probe like xprop disconnects).
start_private_x() {
  local size="${1:-1024x768}" ready n=""
  ready=$(mktemp -u)
  mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
  _xvfb_pid=$!
  trap 'kill "$_xvfb_pid" 2>/dev/null || true' EXIT
  read -r -t 20 n <"$ready"
  rm -f "$ready"
  if [ -z "$n" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# start_window_manager starts openbox on $DISPLAY and returns once it has announced itself on the
# root window; its process is $_wm_pid, for the caller to stop.
start_window_manager() {
  local said
  said=$(mktemp)
  openbox >"$said" 2>&1 &
  _wm_pid=$!
  for _ in $(seq 1 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      rm -f "$said"
      return 0
    fi
    kill -0 "$_wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "openbox did not start: $(cat "$said")" >&2
  rm -f "$said"
  return 1
}
