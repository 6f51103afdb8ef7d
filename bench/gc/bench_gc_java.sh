#!/usr/bin/env bash
# bench_gc_java: the peers of bench_gc, the same class files under java -Xint -XX:+UseSerialGC:
# the allocation-heavy program's wall time (start-up subtracted) and the mean pause of
# System.gc() (a full collection of the serial collector, from -Xlog:gc) with a live set of
# 10,000 and 100,000 objects; --benchmark_out=FILE writes the figures as JSON.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/bench_json.sh"
classes="$dir/../bench/gc/classes"
java=(java -Xint -XX:+UseSerialGC -cp "$classes")
allocations=1000000 collections=6
if [ -n "${HANDSET_BENCH_QUICK:-}" ]; then allocations=20000 collections=2; fi
now() { date +%s.%N; }
elapsed() {
    local start end
    start=$(now)
    "$@" > /dev/null 2>&1 || { echo "bench_gc_java: $* failed" >&2; exit 1; }
    end=$(now)
    bench_calc "$end - $start"
}
start_up=$(elapsed "${java[@]}" GcWork hello)
alloc=$(elapsed "${java[@]}" GcWork alloc "$allocations")
alloc=$(bench_calc "($alloc - $start_up < 0.001) ? 0.001 : $alloc - $start_up")
printf 'allocation-heavy program: %.3f s\n' "$alloc"
bench_record BM_JavaAllocHeavy "$(printf '%.6f' "$alloc")"
for live in 10000 100000; do
    # The mean of the pauses after the first, in seconds.
    pause=$("${java[@]}" -Xlog:gc GcWork pause "$live" $((collections + 1)) |
        sed -n 's/.*Pause Full (System.gc()).* \([0-9.]*\)ms$/\1/p' | tail -n +2 |
        awk '{ s += $1; n++ } END { if (n) printf "%.9f", s / n / 1000; else print "0" }')
    printf 'pause with %6d live: %.3f ms\n' "$live" "$(bench_calc "$pause * 1000")"
    bench_record "BM_JavaGcPause/$live" "$pause"
done
bench_write
