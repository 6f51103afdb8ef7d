#!/usr/bin/env bash
# Decode and present a 30 s MPEG-4 clip (176 x 144 at 10 frames a second with AAC audio): the
# player handle on the simulated handset plays it with its audio into the audio model's WAV and
# its video onto the LCD (mediaplay --wav, virtual time, so the wall time is the work), beside
# ffmpeg decoding the same clip to nothing (ffmpeg -i CLIP -f null -). Prints both times and the
# ratio handset / ffmpeg (target at most 3); --benchmark_out=FILE writes the figures as JSON.
# HANDSET_BENCH_QUICK makes the clip 3 s.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$bin/bench_json.sh"
MEDIAPLAY=${MEDIAPLAY:-$bin/mediaplay}
seconds=30
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then seconds=3; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=10 \
    -f lavfi -i sine=frequency=440:sample_rate=16000 -t "$seconds" -c:v mpeg4 -c:a aac -ac 1 \
    "$work/clip.3gp"
handset=$(bench_best_of 3 "$MEDIAPLAY" --wav "$work/played.wav" "$work/clip.3gp")
"$MEDIAPLAY" --wav "$work/played.wav" "$work/clip.3gp" >"$work/out"
grep -q "^event 6 " "$work/out" || { echo "bench_mediaplay: the clip did not play to its end"; exit 1; }
peer=$(bench_best_of 3 ffmpeg -v error -threads 1 -i "$work/clip.3gp" -f null -)
awk -v h="$handset" -v m="$peer" -v n="$seconds" \
  'BEGIN { printf "%d s MPEG-4 clip decoded and presented   handset %7.3f s   ffmpeg %7.3f s   ratio %6.2f\n", n, h, m, h / m }'
bench_record BM_MediaplayClip "$handset"
bench_record BM_FfmpegNullClip "$peer"
bench_write
