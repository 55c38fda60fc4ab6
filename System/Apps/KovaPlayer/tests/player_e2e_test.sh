#!/usr/bin/env bash
# The player end to end on the emulated device (the CPU from KOVA_CPU): the real program with its
# decoder library and "QMT.dta" plays ffmpeg-made files through the browser by scripted input.
#   1. browse, play a file to its end (play mode: back to the browser), play another, pause,
#      seek with the held key, turn the picture twice with '5' while it plays (zoomed to fit),
#      back to the browser; the recent list, the file list's index, the resume position and the
#      saved rotation after exit;
#   2. zoom off; the settings screen: rotation and play mode changed by keys, then "next": the
#      first file's end starts the second, shown turned the other way, then upright with '5'
#      (cropped to the screen), then brighter with '3'; the capture against the second
#      soundtrack; the settings file;
#   3. repeat mode, zoom off, upright: the end starts the file again, '5' turns it at its own size;
#      the sound capture against ffmpeg's decode of the soundtrack;
#   4. the player window: play, pause, seek, full screen and back, the settings over it, the
#      browser; its pictures in the window's picture area; the sound; the state files.
# The sound output starts its capture again at each open, so each run checks the sound of the
# file it plays last.
# Snapshots of the browser and the settings screen match committed references; pictures taken
# during playback match ffmpeg's decode of the file (best frame, PSNR). The scripts wait for what
# the pictures depend on: the sound played (wait-sound), the browser's thumbnails or a file's end
# (wait-idle), so a busy host shows the same frames, only later. KOVA_UPDATE_SNAPSHOTS=1
# rewrites the references (look at them). A run that fails keeps its work folder (the players'
# logs, snapshots, sound captures and devices) and says where; KOVA_KEEP_E2E=1 keeps it always.
#   player_e2e_test.sh [BUILD_DIR]
# The player, "QMT.dta" and the library come from BUILD_DIR, or from the products the test
# program passes (KOVA_PRODUCT_KovaPlayer, _kova_resources, _Codec_Kova_PPC).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
build=${1:-${KOVA_BUILD_DIR:-$root/build}}
cpu=${KOVA_CPU:-pxa270}
refs=$here/snapshots
check="/usr/bin/python3 $here/e2e_check.py"
app=$build/System/Apps/KovaPlayer
player=${KOVA_PRODUCT_KovaPlayer:-$app/KovaPlayer}
archive=${KOVA_PRODUCT_kova_resources:-$app/QMT.dta}
library=${KOVA_PRODUCT_Codec_Kova_PPC:-$app/Decoder/Codec_Kova_PPC.dll}
for part in "$player" "$archive" "$library"; do
  [ -f "$part" ] || { echo "e2e: no $part (build first)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kova-e2e-$cpu.XXXXXX")
failed=0
# The frame the last picture checked showed; a later check's range starts from it. A picture that
# was missing leaves it as it was, so the run goes on to check the rest.
last_frame=0
finish() {
  local status=$?
  if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ -n "${KOVA_KEEP_E2E:-}" ]; then
    echo "e2e $cpu: kept $work (each part: log.txt, out/, device/)"
  else
    rm -rf "$work"
  fi
}
trap finish EXIT
fail() { echo "e2e $cpu: FAILED: $*"; failed=$((failed + 1)); }

# The files: a 176x144 clip with a rising tone, a 320x240 clip with B frames and a falling tone.
videos=$work/videos
mkdir -p "$videos"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=176x144:rate=15:duration=3 \
  -f lavfi -i "aevalsrc=0.4*sin(2*PI*(300+150*t)*t):s=22050:d=3" \
  -c:v mpeg4 -threads 1 -vtag XVID -q:v 3 -c:a libmp3lame -ar 22050 -ac 1 -b:a 64k "$videos/a_clip.avi" || exit 1
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=12 \
  -f lavfi -i "aevalsrc=0.4*sin(2*PI*(800-25*t)*t):s=22050:d=12" \
  -c:v mpeg4 -threads 1 -vtag XVID -q:v 3 -bf 2 -c:a libmp3lame -ar 22050 -ac 2 -b:a 64k "$videos/b_bframes.avi" || exit 1

# A fresh device with the player, the two files in "\Videos\" and the settings given.
new_device() {  # NAME CONFIG_LINES [START_IN_FULLSCREEN]
  local dir=$work/$1
  local program="$dir/device/Program Files/Kova Player"
  mkdir -p "$program/Kova" "$dir/device/Videos" "$dir/out"
  cp "$player" "$program/KovaPlayer.exe"
  cp "$archive" "$library" "$program/"
  cp "$videos/a_clip.avi" "$videos/b_bframes.avi" "$dir/device/Videos/"
  # Files play full screen unless asked (the player window is the default).
  printf 'start_in_fullscreen=%s\n%s\n' "${3:-1}" "$2" >"$program/Kova/config.txt"
  return 0
}
run() {  # NAME SCREEN ROTATION SCRIPT
  local dir=$work/$1
  printf '%s\n' "$4" >"$dir/script.txt"
  KOVA_SCREEN_HEADLESS=1 KOVA_AUDIO_SINK="wav:$dir/out/sound.wav" KOVA_SCREEN_ROTATION=$3 \
    timeout 1200 "$root/scripts/device-run" --cpu "$cpu" --device "$dir/device" --screen "$2" \
    --script "$dir/script.txt" "$dir/device/Program Files/Kova Player/KovaPlayer.exe" >"$dir/log.txt" 2>&1
  local status=$?
  [ "$status" -eq 0 ] || { fail "$1: the player ended with $status"; tail -20 "$dir/log.txt"; }
}
reference() {  # NAME SHOT: the snapshot against its committed reference
  local got=$work/$1/out/$2.png ref=$refs/e2e_$1_$2.png
  [ -f "$got" ] || { fail "$1: no snapshot $2"; return; }
  if [ "${KOVA_UPDATE_SNAPSHOTS:-}" = 1 ]; then mkdir -p "$refs"; cp "$got" "$ref"; return; fi
  local answer
  answer=$($check same "$got" "$ref") || fail "$1: $2 $answer"
}
# The line heights of fonts 0 and 1 on the 240x320 screen (font size rows 0 and 1): the
# pictures are compared without the overlays' areas, which these give.
overlay_lines=lines=11,13
# NAME SHOT AVI ROTATION ZOOM MIN_FRAME MAX_FRAME [OPTION...]: a picture of the file, turned as
# expected and cropped or zoomed into its place on the screen (options: e2e_check.py picture). A
# zoomed picture differs from ffmpeg's scaling at sharp edges (about 22 dB); an unzoomed one only
# by the conversion (above 34 dB), where a wrong brightness already falls to 20 dB.
playing() {
  local got=$work/$1/out/$2.png answer frame psnr turn
  [ -f "$got" ] || { fail "$1: no snapshot $2"; return; }
  answer=$($check picture "$got" "$videos/$3" "$4" "$5" "$overlay_lines" "${@:8}") ||
    { fail "$1: $2 is not in its place: $answer"; return; }
  read -r _ frame _ psnr _ turn _ <<<"$answer"
  echo "e2e $cpu: $1 $2: $answer"
  local need=20
  [ "$5" = 0 ] && need=30
  awk -v p="$psnr" -v n="$need" 'BEGIN { exit !(p >= n) }' || fail "$1: $2 is not the file's picture ($answer)"
  [ "$turn" = "$4" ] || fail "$1: $2 turned $turn, not $4 ($answer)"
  [ "$frame" -ge "$6" ] && [ "$frame" -le "$7" ] || fail "$1: $2 shows frame $frame, not $6-$7"
  last_frame=$frame
}
state() { $check text16 "$work/$1/device/Program Files/Kova Player/$2" 2>/dev/null; }
expect_state() {  # NAME FILE WANT
  local got
  got=$(state "$1" "$2")
  [ "$got" = "$3" ] || fail "$1: $2 holds '$got', not '$3'"
}

expect_resume() {  # NAME FILE MIN_MS: the file's position in the resume list after exit
  local at
  at=$(/usr/bin/python3 - "$work/$1/device/Program Files/Kova Player/Kova/SaveFilePos.bin" "$2" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
name = ('\\videos\\' + sys.argv[2]).encode('utf-16-le')
at = data.find(name)
print(int.from_bytes(data[at + len(name):at + len(name) + 4], 'little') if at >= 0 else -1)
EOF
)
  [ "$at" -gt "$3" ] 2>/dev/null || fail "$1: no resume position of $2 beyond $3 ms ($at)"
}

o() { echo "$work/$1/out"; }
check_sound() {  # NAME AVI SECONDS: the capture (the last file played) against its soundtrack
  local answer snr
  answer=$($check sound "$work/$1/out/sound.wav" "$videos/$2" "$3") || { fail "$1: sound: $answer"; return; }
  echo "e2e $cpu: $1 sound: $answer"
  snr=$(awk '{ print $2 }' <<<"$answer")
  awk -v s="$snr" 'BEGIN { exit !(s >= 30) }' || fail "$1: the sound capture is not the soundtrack of $2 ($answer)"
}

# 1. Browse and play (back to the browser at the end), pause, seek by the held key (the action
# key pressed with its release is swallowed by the seek under way; the sound comes again once
# the seek has finished), into the player window by a soft key and from there to the browser by
# the window's left soft key.
new_device browse ""
O=$(o browse)
run browse 240x320 0 "wait-idle
snapshot $O/browser.png
key press ENTER
wait-sound 1300
snapshot $O/a_playing.png
wait-idle
snapshot $O/a_ended.png
+200 key press DOWN
+200 key press ENTER
wait-sound 2000
key press ENTER
+800 snapshot $O/b_paused.png
+1500 snapshot $O/b_still_paused.png
key press ENTER
+200 key down UP
+300 key up UP
key press ENTER
wait-sound 300
snapshot $O/b_seeked.png
key press 5
wait-sound 600
snapshot $O/b_turned.png
key press 5
wait-sound 600
snapshot $O/b_upright.png
key press SOFT2
+1000 key press SOFT1
+1500 snapshot $O/b_left.png
+500 quit"
reference browse browser
playing browse a_playing a_clip.avi 90 1 5 44
reference browse a_ended
playing browse b_paused b_bframes.avi 90 1 10 120
paused_at=${last_frame:-0}
$check same "$O/b_paused.png" "$O/b_still_paused.png" >/dev/null || fail "browse: the paused picture moved"
# Turned by a quarter (rotation 1), forward is the up arrow: one step of 5 s.
playing browse b_seeked b_bframes.avi 90 1 $((paused_at + 100)) 299
# '5' while playing: a quarter turn the other way (the whole screen), then upright (zoomed down).
playing browse b_turned b_bframes.avi 270 1 $((last_frame + 5)) 299
playing browse b_upright b_bframes.avi 0 1 $((last_frame + 5)) 299
reference browse b_left
expect_state browse recent.txt "$(printf '\\Videos\\b_bframes.avi\n\\Videos\\a_clip.avi')"
expect_state browse Kova/FileList.ini "$(printf 'index 1\n\\Videos\\a_clip.avi\n\\Videos\\b_bframes.avi')"
expect_resume browse b_bframes.avi 1000
grep -qx 'play_rotation=0' "$work/browse/device/Program Files/Kova Player/Kova/config.txt" ||
  fail "browse: the rotation turned by '5' is not saved"

# 2. Settings by keys (the action key steps a choice): rotation 1 -> -1, play mode 0 -> 1; then
# the first file's end plays the next, which '5' turns upright, cropped (zoom off).
new_device settings "zoom_to_fullscreen=0"
O=$(o settings)
run settings 240x320 0 "@3000 key press 0
+1000 snapshot $O/settings.png
+200 key press DOWN
+200 key press DOWN
+200 key press DOWN
+200 key press DOWN
+200 key press ENTER
+200 key press DOWN
+200 key press DOWN
+200 key press ENTER
+500 snapshot $O/changed.png
+200 key press ESCAPE
+500 key press ENTER
wait-sound 5500
snapshot $O/next.png
key press 5
wait-sound 600
snapshot $O/next_upright.png
key press 3
key press 3
key press 3
key press 3
key press 3
wait-sound 600
snapshot $O/next_brighter.png
+200 quit"
reference settings settings
reference settings changed
playing settings next b_bframes.avi 270 0 1 150
playing settings next_upright b_bframes.avi 0 0 $((last_frame + 5)) 200
# '3' five times while playing: brightness 150. The plain conversion scales the luma by 1.25;
# the Wireless MMX one (this unzoomed picture, 240 wide, on the pxa270) lifts every channel.
brighter=brightness=150
[ "$cpu" = pxa270 ] && brighter=lift=150
playing settings next_brighter b_bframes.avi 0 0 $((last_frame + 5)) 220 $brighter
check_sound settings b_bframes.avi 3
config=$(cat "$work/settings/device/Program Files/Kova Player/Kova/config.txt" 2>/dev/null)
grep -q '^play_mode=1$' <<<"$config" || fail "settings: play_mode not saved as 1"
grep -q '^play_rotation=0$' <<<"$config" || fail "settings: play_rotation not saved as 0 (-1, then '5')"
grep -q '^brightness=150$' <<<"$config" || fail "settings: brightness not saved as 150 (five times '3')"
expect_state settings recent.txt "$(printf '\\Videos\\b_bframes.avi\n\\Videos\\a_clip.avi')"

# 3. Repeat, zoom off, upright: the picture at its own size, the end starts again; the sound.
new_device repeat "play_mode=2
play_rotation=0
zoom_to_fullscreen=0"
O=$(o repeat)
run repeat 240x320 0 "@3000 key press ENTER
wait-sound 1300
snapshot $O/first.png
wait-sound 3500
snapshot $O/again.png
key press 5
wait-sound 600
snapshot $O/again_turned.png
+200 quit"
playing repeat first a_clip.avi 0 0 5 44
playing repeat again a_clip.avi 0 0 0 40
playing repeat again_turned a_clip.avi 90 0 $((last_frame + 5)) 44
check_sound repeat a_clip.avi 2.9
expect_state repeat recent.txt '\Videos\a_clip.avi'

# 4. The player window (start_in_fullscreen off, as by default): the file plays in the window's
# picture area, upright and zoomed to fit; pause, the held right arrow seeks, '*' goes full
# screen (turned as play_rotation says), the right soft key back to the window, '0' opens the
# settings over it, the left soft key leaves it for the browser; the sound until the pause; the
# resume position after exit.
new_device window "" 0
O=$(o window)
run window 240x320 0 "@3000 key press DOWN
+200 key press ENTER
wait-sound 1500
snapshot $O/playing.png
+300 key press ENTER
+800 snapshot $O/paused.png
+1000 snapshot $O/still_paused.png
key press ENTER
+200 key down RIGHT
+300 key up RIGHT
wait-sound 600
snapshot $O/seeked.png
key press STAR
wait-sound 600
snapshot $O/full.png
key press SOFT2
wait-sound 600
snapshot $O/back.png
key press 0
+600 snapshot $O/settings.png
key press ESCAPE
+300 key press SOFT1
+600 snapshot $O/left.png
+300 quit"
# The window's picture area on the 240x320 screen: the frame 208 wide from (16, 40), 240 high;
# inside it the area 200 x 216 from (20, 46) (widths in steps of 8, half a line of font 1 above,
# a line of fonts 1 and 0 below).
window_area=area=20,46,200,216
playing window playing b_bframes.avi 0 1 20 60 $window_area
playing window paused b_bframes.avi 0 1 25 70 $window_area
paused_at=${last_frame:-0}
$check same "$O/paused.png" "$O/still_paused.png" >/dev/null || fail "window: the paused picture moved"
playing window seeked b_bframes.avi 0 1 $((paused_at + 100)) 299 $window_area
playing window full b_bframes.avi 90 1 $((last_frame + 5)) 299
playing window back b_bframes.avi 0 1 $((last_frame + 5)) 299 $window_area
reference window settings
reference window left
check_sound window b_bframes.avi 1.5
expect_state window recent.txt '\Videos\b_bframes.avi'
expect_resume window b_bframes.avi 5000

echo "e2e $cpu: $failed failed"
[ "$failed" -eq 0 ]
