#!/usr/bin/env bash
# bench_mediarec: processor time per recorded second of 3GP (H.263 pictures of the camera
# model with AMR-NB sound of the microphone model) made by mediarec through a recorder handle,
# as the difference of a long and a short recording over their difference in seconds, beside
# ffmpeg encoding the same pictures to H.263 in 3GP plus sox encoding the same PCM to AMR-NB,
# measured the same way; prints both and the ratio mediarec / peers. --benchmark_out=FILE writes the figures as JSON.
# HANDSET_BENCH_QUICK records 1 and 2 seconds instead of 2 and 32: the peers take about 5 ms a
# second, so a shorter difference drowns in the noise of a loaded machine.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
rec="$dir/mediarec"
short=2 long=32
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then short=1 long=2; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The processor time (user and system) of a command and its children, in seconds.
cpu() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
u = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.6f" % (u.ru_utime + u.ru_stime))
PY
}
a=$(cpu "$rec" --video --seconds "$short" "$work/short.3gp")
b=$(cpu "$rec" --video --seconds "$long" "$work/long.3gp")
ours=$(bench_calc "($b - $a) / ($long - $short)")
# The same pictures and sound, as raw data, for the peers.
ffmpeg -v error -y -i "$work/long.3gp" -f rawvideo -pix_fmt yuv420p "$work/pictures.yuv"
ffmpeg -v error -y -i "$work/long.3gp" -f s16le -ar 8000 -ac 1 "$work/sound.raw"
pictures=$(( $(stat -c %s "$work/pictures.yuv") / 38016 ))
# The peers on all the pictures and sound and on the first short seconds, so that their
# start-up cancels as ours does.
peer() { # PICTURES SECONDS
  local v s
  v=$(cpu ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 176x144 -r 8 -i "$work/pictures.yuv" \
    -frames:v "$1" -c:v h263 -b:v 58850 -g 8 -threads 1 "$work/peer.3gp")
  s=$(cpu sox -t raw -r 8000 -e signed -b 16 -c 1 "$work/sound.raw" -t amr-nb -C 7 \
    "$work/peer.amr" trim 0 "$2")
  bench_calc "$v + $s"
}
pa=$(peer $((short * 8)) "$short")
pb=$(peer "$pictures" "$(bench_calc "$pictures / 8")")
peers=$(bench_calc "($pb - $pa) / ($pictures / 8 - $short)")
if [ "$(bench_calc "($peers > 0 && $ours > 0)")" = 0.000000000 ]; then
  [ -n "${HANDSET_BENCH_QUICK:-}" ] && { bench_write; exit 0; }
  echo "bench_mediarec: no measurable time"; exit 1
fi
printf '3GP recording, processor time per second: mediarec %.3f s  ffmpeg+sox %.3f s  ratio %.2f (target <= 2)\n' \
  "$ours" "$peers" "$(bench_calc "$ours / $peers")"
bench_record BM_MediarecSecond "$(printf '%.6f' "$ours")"
bench_record BM_FfmpegSoxSecond "$(printf '%.6f' "$peers")"
bench_write
