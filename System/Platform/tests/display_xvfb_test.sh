#!/usr/bin/env bash
# The display on a real X server (Debian's Xvfb): the demo program (display_demo.cpp) draws a
# known picture and is driven by an input script. For each screen mode:
#   - the screenshot of the X11 window (ImageMagick's import) equals the frame-buffer snapshot,
#     before and after the input;
#   - the snapshot shows the known picture, and afterwards the marks of the keys and the pen;
#   - the scripted keys and pen reached the application as the expected OnInput calls.
#   display_xvfb_test.sh [BUILD_DIR]
# The demo program comes from BUILD_DIR, or from the product the test program passes
# (KOVA_PRODUCT_display_demo).
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/System/Platform/tests/xvfb_server.sh"
build=${1:-${KOVA_BUILD_DIR:-$root/build}}
demo=${KOVA_PRODUCT_display_demo:-$build/System/Platform/display_demo}
python=/usr/bin/python3
check_xvfb_tools "$demo" Xvfb xwininfo import "$python"
make_xvfb_work kova-xvfb
start_xvfb "$work"

failed=0
passed=0
run_mode() {  # NAME SCREEN ROTATION
  local name=$1 dir=$work/$1
  mkdir -p "$dir/device"
  cat >"$dir/script" <<EOF
# the first picture, then keys and the pen as a user gives them
wait-file $dir/log.ready
snapshot $dir/start.png
wait-file $dir/start.done
key press SOFT1
+20 key down UP
+20 key down UP
+20 key up UP
+20 pen down 100 150
+20 pen move 110 160
pen up 110 160
snapshot $dir/after.png
wait-file $dir/after.done
quit
EOF
  DISPLAY=$display KOVA_SCREEN=$2 KOVA_SCREEN_ROTATION=$3 KOVA_INPUT_SCRIPT=$dir/script \
    KOVA_DEMO_LOG=$dir/log "$root/scripts/device-run" --device "$dir/device" "$demo" \
    >"$dir/out.log" 2>&1 &
  app_pid=$!
  local ok=1 shot
  for shot in start after; do
    if ! wait_for "$dir/$shot.png"; then echo "xvfb $name: no $shot snapshot"; ok=0; break; fi
    window_screenshot "$dir/x11_$shot.png" || ok=0
    touch "$dir/$shot.done"
  done
  local status=1
  for _ in $(seq 1800); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid"; status=$?
  app_pid=
  [ "$status" -eq 0 ] || { echo "xvfb $name: the program ended with $status"; ok=0; }
  if [ "$ok" = 1 ]; then
    "$python" - "$dir" "$2" <<'EOF' || ok=0
import sys
from PIL import Image
d, mode = sys.argv[1], sys.argv[2]
bits = int(mode.split('x')[2])
problems = []
def rgb(name):
    im = Image.open('%s/%s.png' % (d, name)).convert('RGB')
    return im.size, im.load()
for shot in ('start', 'after'):
    (size, fb), (xsize, x11) = rgb(shot), rgb('x11_' + shot)
    if size != xsize:
        problems.append('%s: window %s, frame buffer %s' % (shot, xsize, size))
        continue
    diff = sum(1 for y in range(size[1]) for x in range(size[0]) if fb[x, y] != x11[x, y])
    if diff:
        problems.append('%s: %d pixels of the window differ from the frame buffer' % (shot, diff))
# The known picture, as the panel's format holds it.
(w, h), start = rgb('start')
def panel(c):
    if bits == 32:
        return c
    out = []
    for v, n in zip(c, (5, 6, 5)):
        v >>= 8 - n
        out.append((v << (8 - n)) | (v >> (2 * n - 8)))
    return tuple(out)
wrong = 0
for y in list(range(0, 40)) + list(range(80, h)):
    for x in range(w):
        want = panel((x * 255 // (w - 1), y * 255 // (h - 1), (x ^ y) & 255))
        wrong += start[x, y] != want
if wrong:
    problems.append('the first picture differs from the known one at %d pixels' % wrong)
if not any(start[x, y] == (255, 255, 255) for y in range(45, 66) for x in range(w)):
    problems.append('no text drawn')
_, after = rgb('after')
key = 21 * 0x030507
if after[10, 10] != panel(((key >> 16) & 255, (key >> 8) & 255, key & 255)):
    problems.append('no key mark: %s' % (after[10, 10],))
for x, y in ((100, 150), (110, 160)):
    if after[x, y] != (255, 255, 255) or start[x, y] == (255, 255, 255):
        problems.append('no pen mark at %d, %d' % (x, y))
log = open(d + '/log').read().split('\n')[:-1]
want = ['3 0 0x20 0 0 0x0', '0 0 0x0 0 0 0x0', '21 0 0x2 0 0 0x0', '21 1 0x2 0 0 0x0',
        '0 0 0x0 0 0 0x0', '0 0 0x0 100 150 0x1', '0 0 0x0 110 160 0x100', '0 0 0x0 110 160 0x10000']
if log != want:
    problems.append('the application was told %s' % log)
for p in problems:
    print('xvfb %s: %s' % (mode, p))
sys.exit(1 if problems else 0)
EOF
  fi
  if [ "$ok" = 1 ]; then passed=$((passed + 1)); echo "xvfb $name: ok"
  else failed=$((failed + 1)); echo "xvfb $name: FAILED"; sed 's/^/  | /' "$dir/out.log" | tail -20; fi
}

run_mode qvga16 240x320x16 0
run_mode vga32-turned 480x640x32 90
echo "xvfb: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
