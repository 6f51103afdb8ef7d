#!/usr/bin/env bash
# FAT throughput of the handset's own code (sdimg: partition scan, mount check, sector cache,
# FAT layer) beside mtools on the same image, in one run: a 16 MB file written and read, and a
# directory of 1000 small files written and read. Prints each time and the ratio
# handset / mtools (below 1: the handset is faster).
set -euo pipefail
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SDIMG=${SDIMG:-$bin/sdimg}
MAKE_SD_IMAGE=${MAKE_SD_IMAGE:-@MAKE_SD_IMAGE@}
PATH=$PATH:/usr/sbin:/sbin
command -v mcopy >/dev/null || { echo "bench_fat: mtools missing (./handset setup)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLSRC=$work/mtoolsrc
head -c $((16 << 20)) /dev/urandom >"$work/big"
mkdir "$work/small"
for i in $(seq 1 1000); do head -c $((100 + i)) /dev/urandom >"$work/small/file $i.txt"; done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
fresh() {
  "$MAKE_SD_IMAGE" "$work/card.img" 64
  echo "drive x: file=\"$work/card.img\" offset=1048576" >"$MTOOLSRC"
}
report() { # name handset mtools
  awk -v n="$1" -v h="$2" -v m="$3" \
    'BEGIN { printf "%-28s handset %7.3f s   mtools %7.3f s   ratio %6.2f\n", n, h, m, h / m }'
}

fresh; t0=$(now); "$SDIMG" put "$work/card.img" /big.bin "$work/big"; t1=$(now)
h_write=$(elapsed "$t0" "$t1")
t0=$(now); "$SDIMG" get "$work/card.img" /big.bin "$work/back"; t1=$(now)
h_read=$(elapsed "$t0" "$t1")
cmp -s "$work/big" "$work/back" || { echo "bench_fat: handset read differs"; exit 1; }
fresh; t0=$(now); mcopy "$work/big" x:/big.bin; t1=$(now)
m_write=$(elapsed "$t0" "$t1")
t0=$(now); mcopy -n x:/big.bin "$work/back2"; t1=$(now)
m_read=$(elapsed "$t0" "$t1")
report "16 MB file, write" "$h_write" "$m_write"
report "16 MB file, read" "$h_read" "$m_read"

fresh; t0=$(now); "$SDIMG" put -r "$work/card.img" /small "$work/small"; t1=$(now)
h_write=$(elapsed "$t0" "$t1")
t0=$(now); "$SDIMG" get -r "$work/card.img" /small "$work/out1"; t1=$(now)
h_read=$(elapsed "$t0" "$t1")
diff -rq "$work/small" "$work/out1" >/dev/null || { echo "bench_fat: handset files differ"; exit 1; }
fresh; t0=$(now); mcopy -s "$work/small" x:/; t1=$(now)
m_write=$(elapsed "$t0" "$t1")
t0=$(now); mcopy -s -n x:/small "$work/out2"; t1=$(now)
m_read=$(elapsed "$t0" "$t1")
report "1000 small files, write" "$h_write" "$m_write"
report "1000 small files, read" "$h_read" "$m_read"
