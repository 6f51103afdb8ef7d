#!/usr/bin/env bash
# A recording's write pattern (4 MiB in writes of mostly 40 to 400 bytes, a flush every 256
# writes) through the media file layer and its asynchronous writer onto the FAT volume of an SD
# card image (mediakit file --time: the write phase from the first write to the close, timed
# inside the simulated handset's run), beside mcopy (mtools) writing the same 4 MiB file into the
# same kind of image, less mcopy's own start (a zero-length copy, printed beside). Five runs a
# side, medians; prints the ratio handset / mtools (target at most 4); --benchmark_out=FILE
# writes the figures as JSON. HANDSET_BENCH_QUICK makes the file 256 KiB and runs once.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
bin=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$bin/bench_json.sh"
MEDIAKIT=${MEDIAKIT:-$bin/mediakit}
MAKE_SD_IMAGE=${MAKE_SD_IMAGE:-@MAKE_SD_IMAGE@}
PATH=$PATH:/usr/sbin:/sbin
command -v mcopy >/dev/null || { echo "bench_media_file: mtools missing (./handset setup)"; exit 1; }
total=$((4 << 20))
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then total=$((256 << 10)); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLSRC=$work/mtoolsrc
echo "drive x: file=\"$work/card.img\" offset=1048576" >"$MTOOLSRC"
# The script: sizes 40..400 (one in sixteen 1000..4000), seeded, up to the total.
python3 - "$total" >"$work/script" <<'PY'
import random, sys
total = int(sys.argv[1]); rng = random.Random(78); done = 0; n = 0
print("open cf0/rec.3gp w")
while done < total:
    size = rng.randint(1000, 4000) if rng.randrange(16) == 0 else rng.randint(40, 400)
    size = min(size, total - done)
    print(f"write {size} {n}")
    done += size; n += 1
    if n % 256 == 0: print("flush")
print("close")
PY
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
runs=5
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1; fi
head -c "$total" /dev/urandom >"$work/rec.3gp"
: >"$work/empty.3gp"
phase=() whole=() copy=() start=()
for run in $(seq 1 "$runs"); do
  "$MAKE_SD_IMAGE" "$work/card.img" 32
  t0=$(now); "$MEDIAKIT" file --sd "$work/card.img" --time "$work/script" >"$work/out"; t1=$(now)
  whole+=("$(elapsed "$t0" "$t1")")
  us=$(sed -n 's/^write phase: \([0-9]*\) us$/\1/p' "$work/out")
  [ -n "$us" ] && [ "$us" -gt 0 ] || { echo "bench_media_file: no write phase in the run"; exit 1; }
  phase+=("$(awk -v u="$us" 'BEGIN { printf "%.6f", u / 1e6 }')")
  size=$(mdir -b x:/rec.3gp >/dev/null && mcopy -n x:/rec.3gp - | wc -c)
  [ "$size" -eq "$total" ] || { echo "bench_media_file: the recording has $size bytes, not $total"; exit 1; }
  want=$(grep '^write [0-9]' "$work/out" | tail -n 1 | sed 's/.*crc32 //')
  got=$(mcopy -n x:/rec.3gp - | python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(sys.stdin.buffer.read()))')
  [ "$got" = "$want" ] || { echo "bench_media_file: the recording reads back as crc32 $got, not $want"; exit 1; }
  "$MAKE_SD_IMAGE" "$work/card.img" 32
  t0=$(now); mcopy "$work/empty.3gp" x:/rec.3gp; t1=$(now)
  start+=("$(elapsed "$t0" "$t1")")
  "$MAKE_SD_IMAGE" "$work/card.img" 32
  t0=$(now); mcopy "$work/rec.3gp" x:/rec.3gp; t1=$(now)
  copy+=("$(elapsed "$t0" "$t1")")
  cmp -s <(mcopy -n x:/rec.3gp -) "$work/rec.3gp" || { echo "bench_media_file: mcopy's copy differs"; exit 1; }
done
handset=$(median "${phase[@]}") run=$(median "${whole[@]}")
mcopy_all=$(median "${copy[@]}") mcopy_start=$(median "${start[@]}")
# mcopy's work: its 4 MiB copy less its zero-length one (process start, mount, the directory
# entry and the FAT written back), as the handset's figure leaves out its start and mount.
mtools=$(awk -v a="$mcopy_all" -v b="$mcopy_start" 'BEGIN { printf "%.6f", a - b }')
if awk -v m="$mtools" 'BEGIN { exit !(m <= 0) }'; then
  # The quick mode only shows that the bench works; a full run must be long enough to compare.
  [ -n "${HANDSET_BENCH_QUICK:-}" ] && { bench_write; exit 0; }
  echo "bench_media_file: mcopy's copy took no longer than its zero-length one: too short to compare"
  exit 1
fi
awk -v h="$handset" -v r="$run" -v a="$mcopy_all" -v s="$mcopy_start" -v m="$mtools" \
  -v n=$((total >> 10)) -v k="$runs" 'BEGIN {
    printf "%d KiB recording pattern, medians of %d: handset write phase %.3f s (whole run %.3f s)\n", n, k, h, r
    printf "  mcopy %.3f s, of it its start (zero-length copy) %.3f s: work %.3f s   ratio %6.2f\n", a, s, m, h / m }'
bench_record BM_MediaWriterRecording "$handset"
bench_record BM_MtoolsWriteRecording "$mtools"
bench_record BM_MediaWriterWholeRun "$run"
bench_record BM_MtoolsWriteRecordingWithStart "$mcopy_all"
bench_record BM_MtoolsZeroLengthCopy "$mcopy_start"
bench_write
