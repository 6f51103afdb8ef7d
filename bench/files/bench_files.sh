#!/usr/bin/env bash
# bench_files: 4 MB written through FileOutputStream and read back through FileInputStream by a
# Java program under jrun on a FAT card image made by mkfs.fat (timed inside the program, best of
# three rounds), beside mcopy copying the same bytes into and out of the same kind of image (best
# of three, less mcopy's own start: a zero-length copy in and out); prints both times and the
# ratio jrun / mtools, and fails when either side reads back other bytes. --benchmark_out=FILE
# writes the figures as JSON. HANDSET_BENCH_QUICK makes it 512 KB and one round.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
jrun="$dir/jrun"
classes="$dir/../bench/files/classes"
PATH=$PATH:/usr/sbin:/sbin
command -v mcopy >/dev/null || { echo "bench_files: mtools missing (./handset setup)"; exit 1; }
size=$((4 << 20)) rounds=3
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then size=$((512 << 10)) rounds=1; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
now() { date +%s.%N; }
fresh() { rm -f "$work/card.img"; mkfs.fat -C "$work/card.img" 65536 > /dev/null; }
# The program's bytes: its 8 KB block repeated, cut to the size; and their check sum.
python3 - "$size" "$work/big" <<'PY'
import sys
size, path = int(sys.argv[1]), sys.argv[2]
block = bytes(((i * 31 + (i >> 8)) & 0xff) for i in range(8192))
data = (block * (size // 8192 + 1))[:size]
open(path, "wb").write(data)
print(sum(data), file=open(path + ".sum", "w"))
PY
want="$size $(cat "$work/big.sum")"
: > "$work/empty"

fresh
got=$("$jrun" --time real --sd "$work/card.img" -cp "$classes" Copy /sd/big.bin "$size" "$rounds")
[ "${got% *}" = "$want" ] || { echo "bench_files: jrun read back \"${got% *}\", wrote \"$want\""; exit 1; }
j=$(bench_calc "${got##* } / 1000")
mcopy -i "$work/card.img" ::/big.bin "$work/card_copy" && cmp -s "$work/big" "$work/card_copy" ||
  { echo "bench_files: the card does not hold the bytes jrun wrote"; exit 1; }

# best_copy FILE: the best of the rounds' times of mcopy copying FILE in and back out.
best_copy() {
  local best= t0 t1 t
  for run in $(seq 1 "$rounds"); do
    fresh
    t0=$(now)
    mcopy -i "$work/card.img" "$1" ::/big.bin
    mcopy -i "$work/card.img" ::/big.bin "$work/back"
    t1=$(now)
    cmp -s "$1" "$work/back" || { echo "bench_files: mtools read differs"; exit 1; }
    rm -f "$work/back"
    t=$(bench_calc "$t1 - $t0")
    if [ -z "$best" ] || [ "$(bench_calc "$t < $best")" != 0.000000000 ]; then best=$t; fi
  done
  echo "$best"
}
whole=$(best_copy "$work/big")
start=$(best_copy "$work/empty")
m=$(bench_calc "$whole - $start")
if [ "$(bench_calc "($j > 0 && $m > 0)")" = 0.000000000 ]; then
  # The quick mode only shows that the program works; a full run must be long enough to compare.
  [ -n "${HANDSET_BENCH_QUICK:-}" ] && { bench_write; exit 0; }
  echo "bench_files: too short to compare (jrun $j s, mtools $m s)"
  exit 1
fi
ratio=$(bench_calc "$j / $m")
printf '%d KB written and read: jrun %.3f s (inside the program)  mtools %.3f s (%.3f s less its start %.3f s)  ratio %.2f (target <= 3)\n' \
  $((size >> 10)) "$j" "$m" "$whole" "$start" "$ratio"
bench_record BM_JrunFileStreams "$(printf '%.6f' "$j")"
bench_record BM_MtoolsCopy "$(printf '%.6f' "$m")"
bench_write
