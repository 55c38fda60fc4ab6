#!/usr/bin/env bash
# Guest instructions of one YUV420P conversion by Debian's armel libswscale (SWS_FAST_BILINEAR)
# to one of the player's display formats, the way ../shared/tools/anchors/sws-count.sh counts its
# RGB565 conversions (whose format it cannot change):
#   bench/yuv/sws-count.sh W H OW OH rgb444le|rgb565le|bgr0 [pxa270|arm926]
# prints "insns_per_conversion N insns_per_pixel P" ((count of 101 conversions - count of 1) / 100).
# Needs the anchors' unpacked libraries (../shared/tools/anchors/fetch.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
w=$1 h=$2 ow=$3 oh=$4 format=$5 cpu=${6:-pxa270}
ff=${ANCHORS_DIR:-${TMPDIR:-/tmp}/kova-anchors}
[ -d "$ff/ffsys" ] || { echo "no anchors: run ../shared/tools/anchors/fetch.sh first" >&2; exit 2; }
plugin=$("$root/scripts/build-insncount")
lib=$ff/ffsys/usr/lib/arm-linux-gnueabi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
program=$work/sws_bench
arm-linux-gnueabi-gcc -O2 -Wall -I"$ff/ffsys/usr/include/arm-linux-gnueabi" -o "$program" "$here/sws_bench.c" \
  -L"$lib" -lswscale -lavutil -Wl,-rpath-link,"$lib:$ff/ffsys/lib/arm-linux-gnueabi:$lib/blas:$lib/lapack"
count() {
  qemu-arm -cpu "$cpu" -L "$ff/ffsys" -E LD_LIBRARY_PATH="$(cat "$ff/ffsys-libpath.txt")" \
    -plugin "$plugin" -d plugin -D "$work/c.txt" "$program" "$w" "$h" "$ow" "$oh" "$format" "$1" >/dev/null
  sed -n 's/^insns: //p' "$work/c.txt"
}
one=$(count 1); many=$(count 101); per=$(( (many - one) / 100 ))
echo "insns_per_conversion $per insns_per_pixel $(awk -v p=$per -v n=$((ow * oh)) 'BEGIN{printf "%.2f", p/n}')"
