#!/usr/bin/env bash
# The player on a real X server (Debian's Xvfb), the CPU from KOVA_CPU: a file opened from the
# browser plays in the device's X11 window.
#   - while it plays, a screenshot of the window (ImageMagick's import) shows a picture of the
#     file (ffmpeg's decode, turned as the setting says; e2e_check.py picture);
#   - paused, the screenshot equals the frame-buffer snapshot pixel for pixel;
#   - run again, the window destroyed from outside while the file plays (xdotool windowclose, as a
#     window manager may do it) ends the player as closing it does: exit code 0, and config.txt,
#     FileList.ini and the file's resume position written.
#   player_xvfb_test.sh [BUILD_DIR]
# The player, "QMT.dta" and the library come from BUILD_DIR, or from the products the test
# program passes (KOVA_PRODUCT_KovaPlayer, _kova_resources, _Codec_Kova_PPC).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
. "$root/System/Platform/tests/xvfb_server.sh"
build=${1:-${KOVA_BUILD_DIR:-$root/build}}
cpu=${KOVA_CPU:-pxa270}
app=$build/System/Apps/KovaPlayer
player=${KOVA_PRODUCT_KovaPlayer:-$app/KovaPlayer}
archive=${KOVA_PRODUCT_kova_resources:-$app/QMT.dta}
library=${KOVA_PRODUCT_Codec_Kova_PPC:-$app/Decoder/Codec_Kova_PPC.dll}
python=/usr/bin/python3
check_xvfb_tools "$player" Xvfb xwininfo xdotool import ffmpeg "$python"
make_xvfb_work kova-player-xvfb
start_xvfb "$work"

program="$work/device/Program Files/Kova Player"
mkdir -p "$program/Kova" "$work/device/Videos" "$work/out"
echo start_in_fullscreen=1 >"$program/Kova/config.txt"   # the file plays full screen
cp "$player" "$program/KovaPlayer.exe"
cp "$archive" "$library" "$program/"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=20 \
  -f lavfi -i sine=frequency=440:sample_rate=22050:duration=20 \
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
DISPLAY=$display KOVA_INPUT_SCRIPT=$work/script KOVA_AUDIO_SINK=none \
  "$root/scripts/device-run" --cpu "$cpu" --device "$work/device" --screen 240x320 "$program/KovaPlayer.exe" \
  >"$work/log.txt" 2>&1 &
app_pid=$!
ok=1
for shot in playing paused; do
  if ! wait_for "$o/$shot.png"; then echo "xvfb $cpu: no $shot snapshot"; ok=0; break; fi
  window_screenshot "$o/x11_$shot.png" || ok=0
  touch "$o/$shot.done"
done
for _ in $(seq 1800); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid"; status=$?
app_pid=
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
if [ "$ok" != 1 ]; then echo "xvfb $cpu: FAILED"; tail -20 "$work/log.txt"; exit 1; fi

# Again from fresh state files; once a picture shows, the window is destroyed under the playing file.
kova="$program/Kova"
rm -f "$kova/FileList.ini" "$kova/SaveFilePos.bin" "$kova/recent.txt"
echo start_in_fullscreen=1 >"$kova/config.txt"
cat >"$work/script" <<EOF
@6000 key press ENTER
+2500 snapshot $o/destroying.png
wait-file $o/never
EOF
DISPLAY=$display KOVA_INPUT_SCRIPT=$work/script KOVA_AUDIO_SINK=none \
  "$root/scripts/device-run" --cpu "$cpu" --device "$work/device" --screen 240x320 "$program/KovaPlayer.exe" \
  >"$work/log2.txt" 2>&1 &
app_pid=$!
if wait_for "$o/destroying.png"; then
  id=$(xwininfo -display "$display" -name "Kova Player device screen" | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  touch "$work/destroyed"   # the state files must be newer: written at the end
  DISPLAY=$display xdotool windowclose "$id" || { echo "xvfb $cpu: xdotool could not destroy the window"; ok=0; }
else
  echo "xvfb $cpu: no snapshot before the window was to be destroyed"; ok=0
fi
for _ in $(seq 1800); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && { echo "xvfb $cpu: the player went on without its window"; ok=0; }
wait "$app_pid"; status=$?
app_pid=
[ "$status" -eq 0 ] || { echo "xvfb $cpu: the player ended with $status after its window was destroyed"; ok=0; }
for f in config.txt FileList.ini; do
  [ "$kova/$f" -nt "$work/destroyed" ] || { echo "xvfb $cpu: $f was not written at the end"; ok=0; }
done
grep -q '^volume=' "$kova/config.txt" || { echo "xvfb $cpu: config.txt holds no settings"; ok=0; }
"$python" "$here/e2e_check.py" text16 "$kova/FileList.ini" 2>/dev/null | grep -qix '\\videos\\clip\.avi' ||
  { echo "xvfb $cpu: FileList.ini does not list the file"; ok=0; }
at=$("$python" - "$kova/SaveFilePos.bin" <<'EOF'
import sys
try:
    data = open(sys.argv[1], 'rb').read()
except OSError:
    data = b''
name = '\\videos\\clip.avi'.encode('utf-16-le')
at = data.find(name)
print(int.from_bytes(data[at + len(name):at + len(name) + 4], 'little') if at >= 0 else -1)
EOF
)
[ "$at" -gt 1000 ] 2>/dev/null || { echo "xvfb $cpu: no resume position of the playing file ($at)"; ok=0; }
if [ "$ok" = 1 ]; then echo "xvfb $cpu: ok"; else echo "xvfb $cpu: FAILED"; tail -20 "$work/log2.txt"; fi
[ "$ok" = 1 ]
