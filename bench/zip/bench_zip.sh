#!/usr/bin/env bash
# bench_zip: deflate and inflate of 1 MB (ZipWork.java) under jrun beside Python's zlib on the same
# bytes and level: the ratio of times with jrun's start-up subtracted; --benchmark_out=FILE writes
# the figures as JSON. HANDSET_BENCH_QUICK runs once with fewer rounds.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
jrun="$dir/jrun"
classes="$dir/../bench/zip/classes"
runs=3 count=10
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then runs=1 count=2; fi
# Python's zlib on the same bytes: its own timing of the rounds, and the compressed size.
read -r tv size < <(python3 - "$count" <<'PY'
import sys, time, zlib
count = int(sys.argv[1])
data = bytearray(1 << 20)
x = 1
for i in range(len(data)):
    x = (x * 6364136223846793005 + 1442695040888963407) & (2**64 - 1)
    r = x >> 33
    data[i] = 32 if r % 7 == 0 else 97 + r % 11
data = bytes(data)
best = None
for run in range(3):
    start = time.perf_counter()
    for k in range(count):
        packed = zlib.compress(data, 6)
        assert zlib.decompress(packed) == data
    t = time.perf_counter() - start
    best = t if best is None else min(best, t)
print(best, len(packed))
PY
)
ours=$("$jrun" -cp "$classes" ZipWork 1)
[ "$ours" = "$size" ] || { echo "bench_zip: jrun made $ours bytes, zlib $size" >&2; exit 1; }
start=$(bench_best_of "$runs" "$jrun" -cp "$classes" ZipWork 0)
tj=$(bench_best_of "$runs" "$jrun" -cp "$classes" ZipWork "$count")
rj=$(bench_calc "($tj - $start < 0.001) ? 0.001 : $tj - $start")
printf 'deflate+inflate 1 MB x%d: jrun %.3f s  python zlib %.3f s  ratio %.2f\n' "$count" "$rj" "$tv" \
    "$(bench_calc "$rj / $tv")"
bench_record BM_JrunDeflateInflate1MB "$(bench_calc "$rj / $count")"
bench_record BM_PythonDeflateInflate1MB "$(bench_calc "$tv / $count")"
bench_write
