# Shared by the Xvfb tests (sourced): the server and screenshots of the device's window.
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
