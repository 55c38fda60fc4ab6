#!/usr/bin/env bash
# The player on a real X server (Debian's Xvfb), the CPU from KOVA_CPU: a file opened from the
# browser plays in the device's X11 window.
#   - while it plays, a screenshot of the window (ImageMagick's import) shows a picture of the
#     file (ffmpeg's decode, turned as the setting says; e2e_check.py picture);
#   - paused, the screenshot equals the frame-buffer snapshot pixel for pixel.
#   player_xvfb_test.sh [BUILD_DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
. "$root/System/Platform/tests/xvfb_server.sh"
build=${1:-${KOVA_BUILD_DIR:-$root/build}}
cpu=${KOVA_CPU:-pxa270}
app=$build/System/Apps/KovaPlayer
python=/usr/bin/python3
for tool in Xvfb xwininfo import ffmpeg "$python"; do
  command -v "$tool" >/dev/null || { echo "xvfb: $tool is missing (scripts/setup installs it)"; exit 1; }
done
[ -x "$app/KovaPlayer" ] || { echo "xvfb: no $app/KovaPlayer (build first)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kova-player-xvfb.XXXXXX")
xvfb_pid=
player_pid=
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KOVA_KEEP_XVFB:-}" ] && echo "xvfb: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"

program="$work/device/Program Files/Kova Player"
mkdir -p "$program/Kova" "$work/device/Videos" "$work/out"
echo start_in_fullscreen=1 >"$program/Kova/config.txt"   # the file plays full screen
cp "$app/KovaPlayer" "$program/KovaPlayer.exe"
cp "$app/QMT.dta" "$app/Decoder/Codec_Kova_PPC.dll" "$program/"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=10 \
  -f lavfi -i sine=frequency=440:sample_rate=22050:duration=10 \
  -c:v mpeg4 -threads 1 -vtag XVID -q:v 3 -c:a libmp3lame -ar 22050 -ac 2 -b:a 64k "$work/device/Videos/clip.avi" || exit 1
o=$work/out
cat >"$work/script" <<EOF
@6000 key press ENTER
+2500 snapshot $o/playing.png
wait-file $o/playing.done
key press ENTER
+1000 snapshot $o/paused.png
wait-file $o/paused.done
quit
EOF
wait_for() {
  for _ in $(seq 1800); do [ -e "$1" ] && return 0; kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
  [ -e "$1" ]
}
DISPLAY=$display KOVA_INPUT_SCRIPT=$work/script KOVA_AUDIO_SINK=none \
  "$root/scripts/device-run" --cpu "$cpu" --device "$work/device" --screen 240x320 "$program/KovaPlayer.exe" \
  >"$work/log.txt" 2>&1 &
player_pid=$!
ok=1
for shot in playing paused; do
  if ! wait_for "$o/$shot.png"; then echo "xvfb $cpu: no $shot snapshot"; ok=0; break; fi
  window_screenshot "$o/x11_$shot.png" || ok=0
  touch "$o/$shot.done"
done
for _ in $(seq 1800); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
wait "$player_pid"; status=$?
player_pid=
[ "$status" -eq 0 ] || { echo "xvfb $cpu: the player ended with $status"; ok=0; }
if [ "$ok" = 1 ]; then
  # Playing: the window shows a picture of the file, turned by the default rotation (1).
  # Without the overlays' areas (11 and 13: the line heights of fonts 0 and 1 at 240x320).
  answer=$("$python" "$here/e2e_check.py" picture "$o/x11_playing.png" "$work/device/Videos/clip.avi" 90 1 lines=11,13) || ok=0
  echo "xvfb $cpu: window while playing: $answer"
  read -r _ _ _ psnr _ turn _ <<<"$answer"
  awk -v p="${psnr:-0}" 'BEGIN { exit !(p >= 20) }' && [ "$turn" = 90 ] || { echo "xvfb $cpu: the window shows no picture of the file"; ok=0; }
  answer=$("$python" "$here/e2e_check.py" same "$o/x11_paused.png" "$o/paused.png") ||
    { echo "xvfb $cpu: paused: the window $answer from the frame buffer"; ok=0; }
fi
if [ "$ok" = 1 ]; then echo "xvfb $cpu: ok"; else echo "xvfb $cpu: FAILED"; tail -20 "$work/log.txt"; fi
[ "$ok" = 1 ]
