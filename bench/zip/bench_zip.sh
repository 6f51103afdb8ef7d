#!/usr/bin/env bash
# bench_zip: deflate and inflate of 1 MB (ZipWork.java) under jrun beside Python's zlib on the same
# bytes and level, each timed inside after a warm-up, the deflated sizes compared;
# --benchmark_out=FILE writes the figures as JSON. HANDSET_BENCH_QUICK runs once with fewer rounds.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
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
bench_timed_best "$runs" "${bench_jrun_timed[@]}" -cp "$classes" ZipWork "$count"
[ "$timed_result" = "deflate result $size" ] ||
  { echo "bench_zip: jrun says '$timed_result', zlib made $size bytes" >&2; exit 1; }
rj=$(bench_calc "$timed_ms / 1000")
printf 'deflate+inflate 1 MB x%d: jrun %.3f s  python zlib %.3f s' "$count" "$rj" "$tv"
[ "$timed_ms" = 0 ] && echo || printf '  ratio %.2f\n' "$(bench_calc "$rj / $tv")"
bench_record BM_JrunDeflateInflate1MB "$(bench_calc "$rj / $count")"
bench_record BM_PythonDeflateInflate1MB "$(bench_calc "$tv / $count")"
bench_write
