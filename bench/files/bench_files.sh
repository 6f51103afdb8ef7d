#!/usr/bin/env bash
# bench_files: 4 MB written through FileOutputStream and read back through FileInputStream by a
# Java program under jrun on a FAT card image made by mkfs.fat, beside mcopy copying the same
# bytes in and out of the same kind of image; prints both times and the ratio jrun / mtools
# (jrun's start-up, timed on a hello world, subtracted). --benchmark_out=FILE writes the figures
# as JSON. HANDSET_BENCH_QUICK makes it 512 KB.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
jrun="$dir/jrun"
classes="$dir/../bench/files/classes"
PATH=$PATH:/usr/sbin:/sbin
command -v mcopy >/dev/null || { echo "bench_files: mtools missing (./handset setup)"; exit 1; }
size=$((4 << 20))
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then size=$((512 << 10)); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
now() { date +%s.%N; }
fresh() { rm -f "$work/card.img"; mkfs.fat -C "$work/card.img" 65536 > /dev/null; }

fresh
t0=$(now); "$jrun" -cp "$classes" Copy /ramfs/none 0 > /dev/null 2>&1 || true; t1=$(now)
start=$(bench_calc "$t1 - $t0")
t0=$(now); got=$("$jrun" --sd "$work/card.img" -cp "$classes" Copy /sd/big.bin "$size"); t1=$(now)
j=$(bench_calc "$t1 - $t0 - $start")
[ "${got%% *}" = "$size" ] || { echo "bench_files: jrun read back $got"; exit 1; }
mcopy -i "$work/card.img" ::/big.bin "$work/big" && [ "$(stat -c %s "$work/big")" = "$size" ] ||
  { echo "bench_files: the card holds no file of $size bytes"; exit 1; }
fresh
t0=$(now); mcopy -i "$work/card.img" "$work/big" ::/big.bin; mcopy -i "$work/card.img" ::/big.bin "$work/back"; t1=$(now)
m=$(bench_calc "$t1 - $t0")
cmp -s "$work/big" "$work/back" || { echo "bench_files: mtools read differs"; exit 1; }
if [ "$(bench_calc "$j > 0")" = 0.000000000 ]; then
  # The quick mode only shows that the program works; a full run must be long enough to compare.
  [ -n "${HANDSET_BENCH_QUICK:-}" ] && { bench_write; exit 0; }
  echo "bench_files: jrun's copy took no time beyond its start-up ($j s): too short to compare"
  exit 1
fi
ratio=$(bench_calc "$j / $m")
printf '%d KB written and read: jrun %.3f s (start-up %.3f s left out)  mtools %.3f s  ratio %.2f (target <= 3)\n' \
  $((size >> 10)) "$j" "$start" "$m" "$ratio"
bench_record BM_JrunFileStreams "$(printf '%.6f' "$j")"
bench_record BM_MtoolsCopy "$(printf '%.6f' "$m")"
bench_write
