#!/usr/bin/env bash
# FAT throughput of the handset's own code (sdimg: partition scan, mount check, sector cache,
# FAT layer) beside mtools on the same image, in one run: a 16 MB file written and read, and a
# directory of 1000 small files written and read. Prints each time and the ratio
# handset / mtools (below 1: the handset is faster); --benchmark_out=FILE writes the figures as
# JSON. HANDSET_BENCH_QUICK makes the file 1 MB and the directory 20 files.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$bin/bench_json.sh"
SDIMG=${SDIMG:-$bin/sdimg}
MAKE_SD_IMAGE=${MAKE_SD_IMAGE:-@MAKE_SD_IMAGE@}
PATH=$PATH:/usr/sbin:/sbin
command -v mcopy >/dev/null || { echo "bench_fat: mtools missing (./handset setup)"; exit 1; }
big_mb=16 files=1000
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then big_mb=1 files=20; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLSRC=$work/mtoolsrc
head -c $((big_mb << 20)) /dev/urandom >"$work/big"
mkdir "$work/small"
for i in $(seq 1 "$files"); do head -c $((100 + i)) /dev/urandom >"$work/small/file $i.txt"; done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }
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
report "$big_mb MB file, write" "$h_write" "$m_write"
report "$big_mb MB file, read" "$h_read" "$m_read"
bench_record BM_SdimgWriteBigFile "$h_write"
bench_record BM_MtoolsWriteBigFile "$m_write"
bench_record BM_SdimgReadBigFile "$h_read"
bench_record BM_MtoolsReadBigFile "$m_read"

fresh; t0=$(now); "$SDIMG" put -r "$work/card.img" /small "$work/small"; t1=$(now)
h_write=$(elapsed "$t0" "$t1")
t0=$(now); "$SDIMG" get -r "$work/card.img" /small "$work/out1"; t1=$(now)
h_read=$(elapsed "$t0" "$t1")
diff -rq "$work/small" "$work/out1" >/dev/null || { echo "bench_fat: handset files differ"; exit 1; }
fresh; t0=$(now); mcopy -s "$work/small" x:/; t1=$(now)
m_write=$(elapsed "$t0" "$t1")
t0=$(now); mcopy -s -n x:/small "$work/out2"; t1=$(now)
m_read=$(elapsed "$t0" "$t1")
report "$files small files, write" "$h_write" "$m_write"
report "$files small files, read" "$h_read" "$m_read"
bench_record BM_SdimgWriteSmallFiles "$h_write"
bench_record BM_MtoolsWriteSmallFiles "$m_write"
bench_record BM_SdimgReadSmallFiles "$h_read"
bench_record BM_MtoolsReadSmallFiles "$m_read"
bench_write
