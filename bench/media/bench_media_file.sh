#!/usr/bin/env bash
# A recording's write pattern (4 MiB in writes of mostly 40 to 400 bytes, a flush every 256
# writes) through the media file layer and its asynchronous writer onto the FAT volume of an SD
# card image (mediakit file, a whole simulated handset run), beside mcopy (mtools) writing the
# same 4 MiB file into the same kind of image. Prints both times and the ratio handset / mtools
# (target at most 4); --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK
# makes the file 256 KiB.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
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
"$MAKE_SD_IMAGE" "$work/card.img" 32
t0=$(now); "$MEDIAKIT" file --sd "$work/card.img" "$work/script" >"$work/out"; t1=$(now)
handset=$(elapsed "$t0" "$t1")
size=$(mdir -b x:/rec.3gp >/dev/null && mcopy -n x:/rec.3gp - | wc -c)
[ "$size" -eq "$total" ] || { echo "bench_media_file: the recording has $size bytes, not $total"; exit 1; }
head -c "$total" /dev/urandom >"$work/rec.3gp"
"$MAKE_SD_IMAGE" "$work/card.img" 32
t0=$(now); mcopy "$work/rec.3gp" x:/rec.3gp; t1=$(now)
mtools=$(elapsed "$t0" "$t1")
awk -v h="$handset" -v m="$mtools" -v n=$((total >> 10)) \
  'BEGIN { printf "%d KiB recording pattern   handset %7.3f s   mtools %7.3f s   ratio %6.2f\n", n, h, m, h / m }'
bench_record BM_MediaWriterRecording "$handset"
bench_record BM_MtoolsWriteRecording "$mtools"
bench_write
