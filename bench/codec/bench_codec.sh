#!/usr/bin/env bash
# bench_codec: a 1600 x 1200 JPEG (made by cjpeg) decoded through the JPEG decoder natives under
# jrun, from memory in 4096-byte chunks, beside djpeg decoding the same file; prints the time of a
# decode (jrun: the best run of 1 + N decodes less the best run of one, over N; djpeg: its best
# run) and the ratio jrun / djpeg. --benchmark_out=FILE writes the figures as JSON.
# HANDSET_BENCH_QUICK makes the picture 320 x 240 and N 1.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
jrun="$dir/jrun"
classes="$dir/../bench/codec/classes"
PATH=$PATH:/usr/sbin:/sbin
w=1600 h=1200 runs=5 n=10
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then w=320 h=240 runs=1 n=1; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$w" "$h" "$work/pic.ppm" <<'PY'
import sys
w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
row = lambda y: bytes(v for x in range(w) for v in ((x * 255) // w, (y * 255) // h, (x ^ y) & 255))
with open(out, "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h))
    for y in range(h):
        f.write(row(y))
PY
cjpeg -quality 90 "$work/pic.ppm" > "$work/pic.jpg"
mkfs.fat -C "$work/card.img" 32768 > /dev/null
MTOOLS_SKIP_CHECK=1 mcopy -i "$work/card.img" "$work/pic.jpg" ::/pic.jpg
got=$("$jrun" --sd "$work/card.img" -cp "$classes" JpegDecode /sd/pic.jpg 0)
[ "$got" = "$w" ] || { echo "bench_codec: jrun answered $got"; exit 1; }
one=$(bench_best_of "$runs" "$jrun" --sd "$work/card.img" -cp "$classes" JpegDecode /sd/pic.jpg 0)
many=$(bench_best_of "$runs" "$jrun" --sd "$work/card.img" -cp "$classes" JpegDecode /sd/pic.jpg "$n")
j=$(bench_calc "($many - $one) / $n")
d=$(bench_best_of "$runs" djpeg -outfile /dev/null "$work/pic.jpg")
if [ "$(bench_calc "($j > 0)")" = 0.000000000 ]; then
  [ -n "${HANDSET_BENCH_QUICK:-}" ] && { bench_write; exit 0; }
  echo "bench_codec: the decode took no measurable time"; exit 1
fi
printf '%dx%d JPEG decoded: jrun %.3f s  djpeg %.3f s  ratio %.2f (target <= 1.5)\n' \
  "$w" "$h" "$j" "$d" "$(bench_calc "$j / $d")"
bench_record BM_JrunJpegDecode "$(printf '%.6f' "$j")"
bench_record BM_DjpegDecode "$(printf '%.6f' "$d")"
bench_write
