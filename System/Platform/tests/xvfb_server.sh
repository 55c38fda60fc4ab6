# Shared by the Xvfb tests (sourced): the tools they need, their work folder and its clean-up, the
# server, waiting for the program's files, and screenshots of the device's window.
# start_xvfb WORK: starts Xvfb, sets xvfb_pid and display (":N"); exits when it does not start.
# The server picks a free display number itself and tells it (-displayfd), so that runs at the
# same time never share one.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display=
  local n
  for _ in $(seq 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    n=$(head -n 1 "$1/display" 2>/dev/null)
    [ -n "$n" ] && xwininfo -display ":$n" -root >/dev/null 2>&1 && { display=:$n; break; }
    sleep 0.1
  done
  [ -n "$display" ] || { echo "xvfb: the server did not start"; cat "$1/xvfb.log"; exit 1; }
}

# window_screenshot PNG: the device screen's X11 window as it stands.
window_screenshot() {
  local id
  id=$(xwininfo -display "$display" -name "Kova Player device screen" | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  timeout 60 import -display "$display" -window "$id" "png:$1"
}

# check_xvfb_tools PROGRAM TOOL...: exits unless every tool is at hand and PROGRAM is built.
check_xvfb_tools() {
  local tool
  for tool in "${@:2}"; do
    command -v "$tool" >/dev/null || { echo "xvfb: $tool is missing (scripts/setup installs it)"; exit 1; }
  done
  [ -x "$1" ] || { echo "xvfb: no $1 (build first)"; exit 1; }
}

# make_xvfb_work PREFIX: sets work to a new folder; at the script's end the program under test
# (app_pid) and the server are stopped and the folder removed (KOVA_KEEP_XVFB keeps it).
make_xvfb_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  xvfb_pid=
  app_pid=
  trap remove_xvfb_work EXIT
}
remove_xvfb_work() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KOVA_KEEP_XVFB:-}" ] && echo "xvfb: kept $work" || rm -rf "$work"
}

# wait_for FILE: true once it exists; waits up to 180 s (the emulator is slow on a busy machine)
# while the program under test (app_pid) runs.
wait_for() {
  for _ in $(seq 1800); do [ -e "$1" ] && return 0; kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  [ -e "$1" ]
}
